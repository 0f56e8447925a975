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

} // namespace

std::string ApplySimulatedChipSettings(const std::string& text, sim::ProgrammingAdapter& adapter) {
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
        if (key == "signature" && value.size() == 6) {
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

} // namespace platform
