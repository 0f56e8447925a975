#include "platform/startup/SimulatedChipSettings.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

namespace platform {

namespace {

bool ParseNumber(const std::string& text, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

// The value of the first "part=" item; empty when there is none.
std::string PartItem(const std::string& text) {
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
        if (item.rfind("part=", 0) == 0)
            return item.substr(5);
    return {};
}

} // namespace

// The part first, whatever its place in the list: the other settings change that part.
std::string ApplySimulatedChipSettings(const std::string& text, sim::ProgrammingAdapter& adapter) {
    if (const std::string name = PartItem(text); !name.empty()) {
        const sim::PartModel* part = sim::FindPartModel(name);
        if (part == nullptr)
            return "TARVIK_SIM_CHIP: the simulated chip cannot be a part named '" + name + "'";
        if (part != &adapter.Chip().Part()) {
            adapter.Chip().SetPart(*part);
            sim::ChipContents fresh;
            fresh.part = part->name;
            fresh.fuseByte = part->fusePowerUp;
            adapter.Chip().Memory().SetContents(fresh);
        }
    }
    std::stringstream items(text);
    std::string item;
    sim::ChipTimings timings = adapter.Chip().Memory().Timings();
    while (std::getline(items, item, ',')) {
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        std::uint64_t number = 0;
        if (key == "part") {
            continue; // taken above
        } else if (key == "signature" && value.size() == 6) {
            std::array<std::uint8_t, 3> signature{};
            for (int i = 0; i < 3; ++i) {
                unsigned byte = 0;
                const auto [ptr, ec] =
                    std::from_chars(value.data() + 2 * i, value.data() + 2 * i + 2, byte, 16);
                if (ec != std::errc() || ptr != value.data() + 2 * i + 2)
                    return "TARVIK_SIM_CHIP: signature takes six hexadecimal digits";
                signature[i] = static_cast<std::uint8_t>(byte);
            }
            adapter.Chip().SetSignature(signature);
        } else if (key == "flash-write-us" && ParseNumber(value, number)) {
            timings.flashWrite = number;
        } else if (key == "eeprom-write-us" && ParseNumber(value, number)) {
            timings.eepromWrite = number;
        } else if (key == "miso" && (value == "low" || value == "high")) {
            adapter.SetMisoFault(value == "low" ? sim::ProgrammingAdapter::MisoFault::StuckLow
                                                : sim::ProgrammingAdapter::MisoFault::StuckHigh);
        } else if (key == "socket" && value == "empty") {
            adapter.SetChipPresent(false);
        } else {
            return "TARVIK_SIM_CHIP: '" + item + "' is not understood";
        }
    }
    adapter.Chip().Memory().SetTimings(timings);
    return {};
}

std::string ApplySimulatedChipSettingsFromEnvironment(sim::ProgrammingAdapter& adapter) {
    const char* settings = std::getenv("TARVIK_SIM_CHIP");
    return settings == nullptr ? std::string() : ApplySimulatedChipSettings(settings, adapter);
}

const sim::PartModel& SimulatedPartFromEnvironment() {
    const char* settings = std::getenv("TARVIK_SIM_CHIP");
    const sim::PartModel* part =
        settings == nullptr ? nullptr : sim::FindPartModel(PartItem(settings));
    return part != nullptr ? *part : sim::DefaultPartModel();
}

} // namespace platform
