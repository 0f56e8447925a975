// A probe clipped onto a connector: plugged in between the port and the device, it passes
// every call through unchanged and writes the levels of the lines it watches to a Value
// Change Dump whenever one of them changes, with the time of the simulated PC's clock at
// which the port changed them.
//
// Outputs (data and control lines) are recorded when the port writes them; status lines,
// which the device drives, are read back from the device after every write, because that
// is when a device such as the chip changes them.
#pragma once

#include "sim/CableWiring.h"
#include "sim/Connector.h"
#include "sim/ValueChangeDump.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

struct ProbedLine {
    enum class Source { Data, Control, Status };
    std::string name;
    Source source;
    std::uint8_t mask; // the line's bit in its register's line-level view
};

// RESET, SCK, MOSI and MISO of the programming adapter.
std::vector<ProbedLine> ProgrammingAdapterLines();
// The same on the pins of `wiring`, followed by its VCC, buffer-enable and lamp pins, each
// named after its pin (VCC_pin2, BUFF_pin4, LED_pin8). The four lines show the levels on
// the connector, before any inversion in the cable.
std::vector<ProbedLine> ProgrammingAdapterLines(const CableWiring& wiring);
// "stk200: RESET pin 9, SCK pin 6, MOSI pin 7, MISO pin 10, buffer enable pins 4 5", for
// the dump's header.
std::string DescribeCablePins(const CableWiring& wiring);
// D0-D4, the five lines one end of the nibble cable drives.
std::vector<ProbedLine> NibbleCableLines();

class LineProbe final : public ConnectorDevice {
public:
    // Declares the lines in `dump` under `scope`; `device` (not owned) is what the port
    // really talks to.
    LineProbe(ValueChangeDump& dump, const std::string& scope, std::vector<ProbedLine> lines,
              ConnectorDevice& device);

    void OutputsChanged(const ConnectorOutputs& outputs) override;
    std::uint8_t StatusLines() override;
    std::uint8_t DataLines() override { return m_device.DataLines(); }

private:
    void RecordLevels(std::uint64_t now, const ConnectorOutputs& outputs, std::uint8_t status);

    ValueChangeDump& m_dump;
    std::vector<ProbedLine> m_lines;
    std::vector<std::size_t> m_signals;
    ConnectorDevice& m_device;
    bool m_watchesStatus = false;
    bool m_outputsKnown = false; // the port has told us its outputs at least once
    ConnectorOutputs m_outputs;
    std::vector<ValueChangeDump::Level> m_levels;
};

} // namespace sim
