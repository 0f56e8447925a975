#include "sim/LineProbe.h"

#include "base/Clock.h"

namespace sim {

namespace {

ProbedLine LineOnPin(const std::string& name, int pin) {
    using S = ProbedLine::Source;
    if (pin >= 2 && pin <= 9)
        return {name, S::Data, static_cast<std::uint8_t>(1u << (pin - 2))};
    if (const std::uint8_t status = StatusLineOfPin(pin); status != 0)
        return {name, S::Status, status};
    const std::uint8_t control = pin == 1    ? kStrobe
                                 : pin == 14 ? kAutoFeed
                                 : pin == 16 ? kInit
                                             : kSelectIn;
    return {name, S::Control, control};
}

std::string Pins(const std::vector<int>& pins) {
    std::string text;
    for (int pin : pins)
        text += " " + std::to_string(pin);
    return text;
}

} // namespace

std::vector<ProbedLine> ProgrammingAdapterLines() {
    return ProgrammingAdapterLines(CableWiring{});
}

std::vector<ProbedLine> ProgrammingAdapterLines(const CableWiring& wiring) {
    std::vector<ProbedLine> lines = {
        LineOnPin("RESET", wiring.reset.pin), LineOnPin("SCK", wiring.sck.pin),
        LineOnPin("MOSI", wiring.mosi.pin), LineOnPin("MISO", wiring.miso.pin)};
    const std::pair<const char*, const std::vector<int>*> extras[] = {
        {"VCC", &wiring.vcc}, {"BUFF", &wiring.bufferEnable}, {"LED", &wiring.leds}};
    for (const auto& [what, pins] : extras)
        for (int pin : *pins)
            lines.push_back(LineOnPin(std::string(what) + "_pin" + std::to_string(pin), pin));
    return lines;
}

std::string DescribeCablePins(const CableWiring& wiring) {
    auto line = [](const char* name, const CableLine& l) {
        return std::string(name) + " pin " + (l.inverted ? "~" : "") + std::to_string(l.pin);
    };
    std::string text = wiring.name + ": " + line("RESET", wiring.reset) + ", " +
                       line("SCK", wiring.sck) + ", " + line("MOSI", wiring.mosi) + ", " +
                       line("MISO", wiring.miso);
    if (!wiring.vcc.empty())
        text += ", VCC pins" + Pins(wiring.vcc);
    if (!wiring.bufferEnable.empty())
        text += ", buffer enable pins" + Pins(wiring.bufferEnable);
    if (!wiring.leds.empty())
        text += ", LED pins" + Pins(wiring.leds);
    return text;
}

std::vector<ProbedLine> NibbleCableLines() {
    std::vector<ProbedLine> lines;
    for (int bit = 0; bit < 5; ++bit)
        lines.push_back({"D" + std::to_string(bit), ProbedLine::Source::Data,
                         static_cast<std::uint8_t>(1u << bit)});
    return lines;
}

LineProbe::LineProbe(ValueChangeDump& dump, const std::string& scope, std::vector<ProbedLine> lines,
                     ConnectorDevice& device)
    : m_dump(dump), m_lines(std::move(lines)), m_device(device) {
    for (const ProbedLine& line : m_lines) {
        m_signals.push_back(m_dump.Declare(scope, line.name));
        m_watchesStatus = m_watchesStatus || line.source == ProbedLine::Source::Status;
    }
    m_levels.resize(m_lines.size());
}

void LineProbe::OutputsChanged(const ConnectorOutputs& outputs) {
    // The edge happened when the port wrote it: what the device does on it first (the chip
    // saves its state when RESET rises, which takes a while on a real clock) comes later.
    const std::uint64_t now = platform::CurrentClock().NowMicroseconds();
    m_device.OutputsChanged(outputs);
    m_outputs = outputs;
    m_outputsKnown = true;
    // Only a probe that shows status lines asks the device for them: a poll can have effects
    // of its own (the cable yields the processor to a poller that sees nothing new). The
    // device's answer to the edge is shown at the edge.
    RecordLevels(now, outputs, m_watchesStatus ? m_device.StatusLines() : kAllStatusLines);
}

std::uint8_t LineProbe::StatusLines() {
    const std::uint64_t now = platform::CurrentClock().NowMicroseconds();
    const std::uint8_t status = m_device.StatusLines();
    if (m_watchesStatus && m_outputsKnown)
        RecordLevels(now, m_outputs, status);
    return status;
}

void LineProbe::RecordLevels(std::uint64_t now, const ConnectorOutputs& outputs,
                             std::uint8_t status) {
    // Data lines that the port does not drive float high, as the devices see them.
    const std::uint8_t data = outputs.dataDriven ? outputs.data : 0xFF;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const ProbedLine& line = m_lines[i];
        std::uint8_t bits = 0;
        switch (line.source) {
        case ProbedLine::Source::Data:
            bits = data;
            break;
        case ProbedLine::Source::Control:
            bits = outputs.control;
            break;
        case ProbedLine::Source::Status:
            bits = status;
            break;
        }
        m_levels[i] = {m_signals[i], (bits & line.mask) != 0};
    }
    m_dump.Record(now, m_levels);
}

} // namespace sim
