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

std::string ApplySimulatedChipSettings(const std::string& text, sim::ProgrammingAdapter& adapter,
                                       const AdapterLookup& lookup) {
    std::stringstream items(text);
    std::string item;
    std::string wiringText;  // the items that describe a cable, read together at the end
    std::string adapterName; // adapter=NAME
    bool inWiring = false;   // a bare pin number continues the wiring's last list
    sim::ChipTimings timings = adapter.Chip().Memory().Timings();
    while (std::getline(items, item, ',')) {
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        std::uint64_t number = 0;
        const bool pinItem =
            key == "reset" || key == "sck" || key == "mosi" || key == "vcc" || key == "buff" ||
            key == "led" || key == "end" ||
            (key == "miso" && ParseNumber(value.substr(value.rfind('~') == 0 ? 1 : 0), number));
        if (pinItem || (eq == std::string::npos && inWiring && ParseNumber(item, number))) {
            wiringText += item + ",";
            inWiring = true;
            continue;
        }
        inWiring = false;
        if (key == "adapter" && !value.empty()) {
            adapterName = value;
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
    if (!adapterName.empty() && !wiringText.empty())
        return "TARVIK_SIM_CHIP: adapter=" + adapterName +
               " and a wiring of its own cannot go together";
    AdapterWiring wiring;
    if (!adapterName.empty()) {
        if (!lookup)
            return "TARVIK_SIM_CHIP: adapter=" + adapterName + " is not known here";
        if (const std::string problem = lookup(adapterName, wiring); !problem.empty())
            return "TARVIK_SIM_CHIP: " + problem;
        WireSimulatedAdapter(adapter, adapterName, wiring);
    } else if (!wiringText.empty()) {
        wiringText.pop_back();
        if (const std::string problem = ParseAdapterWiring(wiringText, wiring); !problem.empty())
            return "TARVIK_SIM_CHIP: " + problem;
        WireSimulatedAdapter(adapter, "wiring " + FormatAdapterWiring(wiring), wiring);
    }
    adapter.Chip().Memory().SetTimings(timings);
    return {};
}

std::string ApplySimulatedChipSettingsFromEnvironment(sim::ProgrammingAdapter& adapter,
                                                      const AdapterLookup& lookup) {
    const char* settings = std::getenv("TARVIK_SIM_CHIP");
    return settings == nullptr ? std::string()
                               : ApplySimulatedChipSettings(settings, adapter, lookup);
}

} // namespace platform
