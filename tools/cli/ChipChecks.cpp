#include "tools/cli/ChipChecks.h"

#include "tools/cli/ExitStatus.h"
#include "tools/cli/Programmer.h"

namespace cli {

namespace {

bool Hidden(const std::array<BYTE, 3>& s) {
    return s[0] == 0x00 && s[1] == 0x01 && s[2] == 0x02;
}

const char* Article(const char* name) {
    return name[0] == 'A' ? "an" : "a";
}

} // namespace

const isp::Part* ChosenPart(const CliOptions& options) {
    return options.part == "auto" ? nullptr : isp::FindPart(options.part);
}

const isp::Part& IdentifyPart(isp::SerialLink& link, const CliOptions& options, bool allowLocked) {
    const std::array<BYTE, 3> signature = isp::ReadSignature(link, [] { Programmer::CheckStop(); });
    const isp::Part* chosen = ChosenPart(options);
    if (Hidden(signature)) {
        if (allowLocked || options.force)
            return chosen != nullptr ? *chosen : isp::DefaultPart();
        throw Failure{kChipDisagreed, "The chip is in lock mode 3: its signature cannot be read. "
                                      "'tarvik-cli erase' unlocks it (and clears the flash and "
                                      "the EEPROM)."};
    }
    const isp::Part* found = isp::PartWithSignature(signature);
    if (chosen == nullptr) {
        if (found != nullptr)
            return *found;
        throw Failure{kChipDisagreed, "The chip's signature is " + SignatureText(signature) +
                                          ", which is no part in Tarvik's table (tarvik-cli "
                                          "parts lists them); --part NAME --force treats it as "
                                          "NAME."};
    }
    if (signature != chosen->signature && !options.force)
        throw Failure{kChipDisagreed,
                      "The chip's signature is " + SignatureText(signature) + ", not " +
                          Article(chosen->name) + " " + chosen->name + "'s (" +
                          SignatureText(chosen->signature) + ")" +
                          (found != nullptr
                               ? std::string(": it is ") + Article(found->name) + " " + found->name
                               : std::string()) +
                          ". --force treats it as " + Article(chosen->name) + " " + chosen->name +
                          "."};
    return *chosen;
}

ChipIdentity IdentifyChip(isp::SerialLink& link, const isp::Part& part) {
    return isp::ReadChipIdentity(link, part, [] { Programmer::CheckStop(); });
}

void RequireReadable(const ChipIdentity& chip) {
    if (chip.lockMode == 3)
        throw Failure{kChipDisagreed, "The chip is in lock mode 3: its memories cannot be read. "
                                      "'tarvik-cli erase' unlocks it (and clears them)."};
}

void RequireProgrammable(const ChipIdentity& chip) {
    if (chip.lockMode >= 2)
        throw Failure{kChipDisagreed,
                      "The chip is in lock mode " + std::to_string(chip.lockMode) +
                          ": it refuses programming. 'tarvik-cli erase' unlocks it (and clears "
                          "the flash and the EEPROM)."};
}

} // namespace cli
