#include "platform/startup/SimulatedChipSettings.h"

#include "base/Clock.h"

#include <charconv>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace platform {

namespace {

const char* const kVariable = "TARVIK_SIM_CHIP";

bool AllDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A write time in microseconds; the reason when it is no number or longer than a second
// (a number too large for any integer is longer than a second too).
std::string ParseWriteTime(const std::string& item, const std::string& value,
                           std::optional<std::uint64_t>& time) {
    if (!AllDigits(value))
        return std::string(kVariable) + ": '" + item + "' is not understood";
    std::uint64_t number = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (ec != std::errc() || number > kLongestSimulatedWriteUs)
        return std::string(kVariable) + ": '" + item + "' is more than a second (at most " +
               std::to_string(kLongestSimulatedWriteUs) + " microseconds)";
    time = number;
    return {};
}

// clock=none, external, rc, watch-crystal or crystal.
std::optional<sim::BoardClock> BoardClockNamed(const std::string& name) {
    if (name == "none")
        return sim::BoardClock::None;
    if (name == "external")
        return sim::BoardClock::ExternalClock;
    if (name == "rc")
        return sim::BoardClock::ExternalRc;
    if (name == "watch-crystal")
        return sim::BoardClock::LowFrequencyCrystal;
    if (name == "crystal")
        return sim::BoardClock::Crystal;
    return std::nullopt;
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

// A pin number, with ~ in front for an inverted line: a miso item that names a pin, not a
// fault.
bool IsPin(const std::string& value) {
    return AllDigits(value.rfind('~', 0) == 0 ? value.substr(1) : value);
}

// The longest span of a socket's schedule, in milliseconds: an hour.
constexpr std::uint64_t kLongestSocketSpanMs = 3'600'000;

// One span of a socket's schedule, "in:SECONDS" or "out:SECONDS"; false when it is not one.
bool ParseSocketSpan(const std::string& text, sim::SocketSchedule::Span& span) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    const std::string state = text.substr(0, colon);
    if (state != "in" && state != "out")
        return false;
    const std::string seconds = text.substr(colon + 1);
    const std::size_t point = seconds.find('.');
    const std::string whole = seconds.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : seconds.substr(point + 1);
    if (!AllDigits(whole) || (point != std::string::npos && !AllDigits(fraction)) ||
        fraction.size() > 3 || whole.size() > 7)
        return false;
    fraction.resize(3, '0');
    const std::uint64_t ms = std::stoull(whole) * 1000 + std::stoull(fraction);
    if (ms > kLongestSocketSpanMs)
        return false;
    span.chipIn = state == "in";
    span.ms = static_cast<std::uint32_t>(ms);
    return true;
}

} // namespace

std::string ParseSimulatedChipSettings(const std::string& text, SimulatedChipSettings& settings,
                                       const AdapterLookup& lookup) {
    SimulatedChipSettings parsed;
    std::stringstream items(text);
    std::string item;
    std::string wiringText;  // the items that describe a cable, read together at the end
    std::string adapterName; // adapter=NAME
    bool inWiring = false;   // a bare pin number continues the wiring's last list
    bool inSchedule = false; // an in:/out: span continues the socket's schedule
    std::vector<sim::SocketSchedule::Span> spans;
    while (std::getline(items, item, ',')) {
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : item.substr(eq + 1);
        const bool pinItem = key == "reset" || key == "sck" || key == "mosi" || key == "vcc" ||
                             key == "buff" || key == "led" || key == "end" ||
                             (key == "miso" && IsPin(value));
        if (pinItem || (eq == std::string::npos && inWiring && AllDigits(item))) {
            wiringText += item + ",";
            inWiring = true;
            continue;
        }
        inWiring = false;
        sim::SocketSchedule::Span span;
        if (inSchedule && eq == std::string::npos) {
            if (!ParseSocketSpan(item, span))
                return std::string(kVariable) + ": '" + item +
                       "' is not a span of the socket (in:SECONDS or out:SECONDS)";
            spans.push_back(span);
            continue;
        }
        inSchedule = false;
        if (key == "socket" && value.find(':') != std::string::npos) {
            if (!spans.empty())
                return std::string(kVariable) + ": the socket has one schedule";
            if (!ParseSocketSpan(value, span))
                return std::string(kVariable) + ": '" + item +
                       "' is not a span of the socket (in:SECONDS or out:SECONDS)";
            spans.push_back(span);
            inSchedule = true;
        } else if (key == "adapter" && !value.empty()) {
            adapterName = value;
        } else if (key == "part") {
            parsed.part = sim::FindPartModel(value);
            if (parsed.part == nullptr)
                return std::string(kVariable) + ": the simulated chip cannot be a part named '" +
                       value + "'";
        } else if (key == "signature" && value.size() == 6) {
            std::array<std::uint8_t, 3> signature{};
            for (int i = 0; i < 3; ++i) {
                unsigned byte = 0;
                const auto [ptr, ec] =
                    std::from_chars(value.data() + 2 * i, value.data() + 2 * i + 2, byte, 16);
                if (ec != std::errc() || ptr != value.data() + 2 * i + 2)
                    return std::string(kVariable) + ": signature takes six hexadecimal digits";
                signature[i] = static_cast<std::uint8_t>(byte);
            }
            parsed.signature = signature;
        } else if (key == "flash-write-us" && eq != std::string::npos) {
            if (std::string error = ParseWriteTime(item, value, parsed.flashWriteUs);
                !error.empty())
                return error;
        } else if (key == "eeprom-write-us" && eq != std::string::npos) {
            if (std::string error = ParseWriteTime(item, value, parsed.eepromWriteUs);
                !error.empty())
                return error;
        } else if (key == "miso" && (value == "low" || value == "high")) {
            parsed.miso = value == "low" ? sim::ProgrammingAdapter::MisoFault::StuckLow
                                         : sim::ProgrammingAdapter::MisoFault::StuckHigh;
        } else if (key == "socket" && value == "empty") {
            parsed.socketEmpty = true;
        } else if (key == "miso" && value == "noisy") {
            parsed.miso = sim::ProgrammingAdapter::MisoFault::Noisy;
        } else if (key == "clock" && BoardClockNamed(value)) {
            parsed.boardClock = *BoardClockNamed(value);
        } else {
            return std::string(kVariable) + ": '" + item + "' is not understood";
        }
    }
    if (!spans.empty()) {
        if (parsed.socketEmpty)
            return std::string(kVariable) + ": socket=empty and a socket's schedule cannot go "
                                            "together";
        parsed.socketSchedule = sim::SocketSchedule(std::move(spans));
    }
    if (!adapterName.empty() && !wiringText.empty())
        return std::string(kVariable) + ": adapter=" + adapterName +
               " and a wiring of its own cannot go together";
    AdapterWiring wiring;
    if (!adapterName.empty()) {
        if (!lookup)
            return std::string(kVariable) + ": adapter=" + adapterName + " is not known here";
        if (const std::string problem = lookup(adapterName, wiring); !problem.empty())
            return std::string(kVariable) + ": " + problem;
        parsed.wiring = wiring;
        parsed.wiringName = adapterName;
    } else if (!wiringText.empty()) {
        wiringText.pop_back();
        if (const std::string problem = ParseAdapterWiring(wiringText, wiring); !problem.empty())
            return std::string(kVariable) + ": " + problem;
        parsed.wiring = wiring;
        parsed.wiringName = "wiring " + FormatAdapterWiring(wiring);
    }
    settings = parsed;
    return {};
}

bool SimulatedPortsFromEnvironment(std::vector<int>& ports, std::string& error) {
    ports = {1};
    const char* text = std::getenv("TARVIK_SIM_PORTS");
    if (text == nullptr)
        return true;
    std::vector<int> listed;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ',')) {
        if (item.size() != 1 || item[0] < '1' || item[0] > '3') {
            error = "TARVIK_SIM_PORTS: '" + item + "' is not a port (1, 2 or 3)";
            return false;
        }
        listed.push_back(item[0] - '0');
    }
    if (listed.empty()) {
        error = "TARVIK_SIM_PORTS names no port";
        return false;
    }
    ports = listed;
    return true;
}

std::string SimulatedChipVariable(int lpt) {
    if (lpt > 1) {
        const std::string own = std::string(kVariable) + "_LPT" + std::to_string(lpt);
        if (std::getenv(own.c_str()) != nullptr)
            return own;
    }
    return kVariable;
}

std::string SimulatedChipSettingsFromEnvironment(SimulatedChipSettings& settings,
                                                 const AdapterLookup& lookup, int lpt) {
    const std::string variable = SimulatedChipVariable(lpt);
    const char* text = std::getenv(variable.c_str());
    if (text == nullptr) {
        settings = {};
        return {};
    }
    std::string error = ParseSimulatedChipSettings(text, settings, lookup);
    // The reason names the variable that was read.
    if (!error.empty() && variable != kVariable && error.rfind(kVariable, 0) == 0)
        error = variable + error.substr(std::string(kVariable).size());
    return error;
}

// The part first: the other settings change that part. A part other than the chip's puts a
// new, erased chip of that part into the socket.
void ApplySimulatedChipSettings(const SimulatedChipSettings& settings,
                                sim::ProgrammingAdapter& adapter) {
    if (settings.part != nullptr && settings.part != &adapter.Chip().Part()) {
        adapter.Chip().SetPart(*settings.part);
        sim::ChipContents fresh;
        fresh.part = settings.part->name;
        fresh.fuseByte = settings.part->fusePowerUp;
        fresh.fuseHighByte = settings.part->fuseHighPowerUp;
        adapter.Chip().Memory().SetContents(fresh);
    }
    if (settings.signature)
        adapter.Chip().SetSignature(*settings.signature);
    sim::ChipTimings timings = adapter.Chip().Memory().Timings();
    if (settings.flashWriteUs)
        timings.flashWrite = *settings.flashWriteUs;
    if (settings.eepromWriteUs)
        timings.eepromWrite = *settings.eepromWriteUs;
    adapter.Chip().Memory().SetTimings(timings);
    if (settings.miso)
        adapter.SetMisoFault(*settings.miso);
    if (settings.socketEmpty)
        adapter.SetChipPresent(false);
    if (settings.socketSchedule)
        adapter.SetSocketSchedule(*settings.socketSchedule, GetTickCount());
    if (settings.boardClock)
        adapter.Chip().SetBoardClock(*settings.boardClock);
    if (settings.wiring)
        WireSimulatedAdapter(adapter, settings.wiringName, *settings.wiring);
}

const sim::PartModel& SimulatedPartFromEnvironment(int lpt) {
    const char* settings = std::getenv(SimulatedChipVariable(lpt).c_str());
    const sim::PartModel* part =
        settings == nullptr ? nullptr : sim::FindPartModel(PartItem(settings));
    return part != nullptr ? *part : sim::DefaultPartModel();
}

} // namespace platform
