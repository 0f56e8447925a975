#include "tools/cli/ChipChecks.h"

#include "tools/cli/ExitStatus.h"
#include "tools/cli/Programmer.h"

namespace cli {

ChipIdentity IdentifyChip(isp::SerialLink& link) {
    return isp::ReadChipIdentity(link, [] { Programmer::CheckStop(); });
}

void RequireAt90s8535(const ChipIdentity& chip, bool force, bool allowLocked) {
    if (force)
        return;
    if (chip.SignatureHidden()) {
        if (allowLocked)
            return;
        throw Failure{kChipDisagreed, "The chip is in lock mode 3: its signature cannot be read. "
                                      "'tarvik-cli erase' unlocks it (and clears the flash and "
                                      "the EEPROM)."};
    }
    if (!chip.IsAt90s8535())
        throw Failure{kChipDisagreed, "The chip's signature is " +
                                          isp::SignatureText(chip.signature) +
                                          ", not an AT90S8535's (1E 93 03)."};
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
