#include "platform/AdapterWiring.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <sstream>

namespace platform {

namespace {

bool ParsePin(const std::string& text, int& pin) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, pin);
    return !text.empty() && ec == std::errc() && ptr == end;
}

std::string PinList(const std::vector<int>& pins) {
    std::string text;
    for (std::size_t i = 0; i < pins.size();) {
        // Runs of three or more consecutive pins are written as a range.
        std::size_t j = i;
        while (j + 1 < pins.size() && pins[j + 1] == pins[j] + 1)
            ++j;
        if (!text.empty())
            text += ",";
        if (j >= i + 2) {
            text += std::to_string(pins[i]) + "-" + std::to_string(pins[j]);
            i = j + 1;
        } else {
            text += std::to_string(pins[i]);
            ++i;
        }
    }
    return text;
}

std::string LineText(const WiredLine& line) {
    return (line.inverted ? "~" : "") + std::to_string(line.pin);
}

std::string PinWords(int pin) {
    return "pin " + std::to_string(pin) + " (" + PinName(pin) + ")";
}

} // namespace

PinKind KindOfPin(int pin) {
    if (pin == 1 || (pin >= 2 && pin <= 9) || pin == 14 || pin == 16 || pin == 17)
        return PinKind::Output;
    if ((pin >= 10 && pin <= 13) || pin == 15)
        return PinKind::Input;
    if (pin >= 18 && pin <= 25)
        return PinKind::Ground;
    return PinKind::None;
}

const char* PinName(int pin) {
    static const char* const kNames[] = {
        "",    "STROBE", "D0",   "D1",       "D2",     "D3",     "D4",    "D5",   "D6",
        "D7",  "ACK",    "BUSY", "PAPEROUT", "SELECT", "AUTOFD", "ERROR", "INIT", "SELECTIN",
        "GND", "GND",    "GND",  "GND",      "GND",    "GND",    "GND",   "GND"};
    return pin >= 1 && pin <= 25 ? kNames[pin] : "";
}

std::string ParseAdapterWiring(const std::string& text, AdapterWiring& wiring) {
    AdapterWiring parsed;
    std::stringstream items(text);
    std::string item;
    std::vector<int>* list = nullptr; // the pin list a bare number continues
    while (std::getline(items, item, ',')) {
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty())
            continue;
        const std::size_t eq = item.find('=');
        const std::string key = eq == std::string::npos ? "" : item.substr(0, eq);
        const std::string value = eq == std::string::npos ? item : item.substr(eq + 1);
        WiredLine* line = key == "reset"  ? &parsed.reset
                          : key == "sck"  ? &parsed.sck
                          : key == "mosi" ? &parsed.mosi
                          : key == "miso" ? &parsed.miso
                                          : nullptr;
        if (line != nullptr) {
            list = nullptr;
            if (line->pin != 0)
                return key + " is given twice";
            const bool inverted = !value.empty() && value[0] == '~';
            int pin = 0;
            if (!ParsePin(inverted ? value.substr(1) : value, pin))
                return key + " takes a pin number, with ~ in front for an inverted line, not '" +
                       value + "'";
            *line = {pin, inverted};
            continue;
        }
        if (key == "end") {
            list = nullptr;
            if (value == "vcc-off")
                parsed.vccOffAtEnd = true;
            else if (value == "buff-on")
                parsed.buffersOnAtEnd = true;
            else
                return "end takes vcc-off or buff-on, not '" + value + "'";
            continue;
        }
        if (key == "vcc")
            list = &parsed.vcc;
        else if (key == "buff")
            list = &parsed.buffers;
        else if (key == "led")
            list = &parsed.leds;
        else if (!key.empty())
            return "'" + key +
                   "' is not a line of a cable (reset, sck, mosi, miso, vcc, buff, "
                   "led, end)";
        else if (list == nullptr)
            return "'" + item + "' is not a key=value item";
        // One pin or a range of them.
        const std::size_t dash = value.find('-');
        int first = 0;
        int last = 0;
        const bool ok = dash == std::string::npos
                            ? ParsePin(value, first) && ((last = first), true)
                            : ParsePin(value.substr(0, dash), first) &&
                                  ParsePin(value.substr(dash + 1), last) && first <= last;
        if (!ok)
            return "'" + value + "' is neither a pin number nor a range of pins such as 2-5";
        // A range runs between two of the connector's pins: ends beyond them would make a
        // list of every number in between before any pin of it is checked.
        if (dash != std::string::npos &&
            (KindOfPin(first) == PinKind::None || KindOfPin(last) == PinKind::None))
            return "'" + value + "' is not a range of the connector's pins (1 to 25)";
        for (int pin = first; pin <= last; ++pin)
            list->push_back(pin);
    }
    if (std::string problem = CheckAdapterWiring(parsed); !problem.empty())
        return problem;
    wiring = parsed;
    return {};
}

std::string CheckAdapterWiring(const AdapterWiring& wiring) {
    const std::pair<const char*, const WiredLine*> lines[] = {
        {"reset", &wiring.reset}, {"sck", &wiring.sck}, {"mosi", &wiring.mosi}};
    std::map<int, std::string> used;
    auto take = [&used](int pin, const std::string& what) -> std::string {
        if (KindOfPin(pin) == PinKind::None)
            return what + ": there is no pin " + std::to_string(pin) + " (1 to 25)";
        if (const auto it = used.find(pin); it != used.end())
            return "pin " + std::to_string(pin) + " is used twice (" + it->second + " and " + what +
                   ")";
        used[pin] = what;
        return {};
    };
    for (const auto& [name, line] : lines) {
        if (line->pin == 0)
            return std::string(name) + " is not given";
        if (std::string problem = take(line->pin, name); !problem.empty())
            return problem;
        if (KindOfPin(line->pin) != PinKind::Output)
            return std::string(name) + " goes from the PC to the chip, but pin " +
                   std::to_string(line->pin) + " (" + PinName(line->pin) +
                   ") is not an output of the port";
    }
    if (wiring.miso.pin == 0)
        return "miso is not given";
    if (std::string problem = take(wiring.miso.pin, "miso"); !problem.empty())
        return problem;
    if (KindOfPin(wiring.miso.pin) != PinKind::Input)
        return "miso goes from the chip to the PC, but pin " + std::to_string(wiring.miso.pin) +
               " (" + PinName(wiring.miso.pin) +
               ") is not an input of the port (10, 11, 12, 13 or 15)";
    const std::pair<const char*, const std::vector<int>*> lists[] = {
        {"vcc", &wiring.vcc}, {"buff", &wiring.buffers}, {"led", &wiring.leds}};
    for (const auto& [name, pins] : lists)
        for (int pin : *pins) {
            if (std::string problem = take(pin, name); !problem.empty())
                return problem;
            if (KindOfPin(pin) != PinKind::Output)
                return std::string(name) + " is driven by the PC, but pin " + std::to_string(pin) +
                       " (" + PinName(pin) + ") is not an output of the port";
        }
    return {};
}

std::string FormatAdapterWiring(const AdapterWiring& wiring) {
    std::string text = "reset=" + LineText(wiring.reset) + ",sck=" + LineText(wiring.sck) +
                       ",mosi=" + LineText(wiring.mosi) + ",miso=" + LineText(wiring.miso);
    if (!wiring.vcc.empty())
        text += ",vcc=" + PinList(wiring.vcc);
    if (!wiring.buffers.empty())
        text += ",buff=" + PinList(wiring.buffers);
    if (!wiring.leds.empty())
        text += ",led=" + PinList(wiring.leds);
    if (wiring.vccOffAtEnd)
        text += ",end=vcc-off";
    if (wiring.buffersOnAtEnd)
        text += ",end=buff-on";
    return text;
}

std::string DescribeAdapterWiring(const AdapterWiring& wiring) {
    auto line = [](const char* name, const WiredLine& l) {
        return std::string(name) + " " + PinWords(l.pin) + (l.inverted ? " inverted" : "");
    };
    std::string text = line("RESET", wiring.reset) + ", " + line("SCK", wiring.sck) + ", " +
                       line("MOSI", wiring.mosi) + ", " + line("MISO", wiring.miso);
    auto pins = [&text](const char* what, const std::vector<int>& list) {
        if (list.empty())
            return;
        text += std::string(", ") + what + (list.size() > 1 ? " pins " : " pin ") + PinList(list);
    };
    pins("VCC", wiring.vcc);
    pins("buffer enable", wiring.buffers);
    pins("LED", wiring.leds);
    return text;
}

} // namespace platform
