// The 25-pin connector of a simulated parallel port and the devices that can be plugged
// into it. Everything here is a line level: 1 means the line is high.
#pragma once

#include <cstdint>

namespace sim {

// Control lines as levels on the connector.
enum ControlLine : std::uint8_t {
    kStrobe = 0x01,   // pin 1
    kAutoFeed = 0x02, // pin 14
    kInit = 0x04,     // pin 16
    kSelectIn = 0x08, // pin 17
};

// Status lines as levels on the connector (the bits they occupy in the status register).
enum StatusLine : std::uint8_t {
    kError = 0x08,    // pin 15
    kSelect = 0x10,   // pin 13
    kPaperOut = 0x20, // pin 12
    kAck = 0x40,      // pin 10
    kBusy = 0x80,     // pin 11
};
inline constexpr std::uint8_t kAllStatusLines = 0xF8;

// What the port puts on the connector.
struct ConnectorOutputs {
    std::uint8_t data = 0;    // D0-D7 as driven by the port
    bool dataDriven = true;   // false while the data lines are inputs (bidirectional ports)
    std::uint8_t control = 0; // STROBE, AUTOFD, INIT, SELECTIN levels (ControlLine bits)
};

// The level of an output pin (1-9, 14, 16, 17) of the connector; false for any other pin.
// Data lines that the port does not drive float high.
inline bool OutputPinLevel(const ConnectorOutputs& outputs, int pin) {
    if (pin >= 2 && pin <= 9)
        return !outputs.dataDriven || (outputs.data & (1u << (pin - 2))) != 0;
    const std::uint8_t control = pin == 1    ? kStrobe
                                 : pin == 14 ? kAutoFeed
                                 : pin == 16 ? kInit
                                 : pin == 17 ? kSelectIn
                                             : 0;
    return (outputs.control & control) != 0;
}

// The status line (StatusLine bit) of an input pin (10, 11, 12, 13, 15); 0 for any other.
inline std::uint8_t StatusLineOfPin(int pin) {
    switch (pin) {
    case 10:
        return kAck;
    case 11:
        return kBusy;
    case 12:
        return kPaperOut;
    case 13:
        return kSelect;
    case 15:
        return kError;
    default:
        return 0;
    }
}

// A device plugged into the connector. Its calls come from the thread that drives the port.
class ConnectorDevice {
public:
    virtual ~ConnectorDevice() = default;
    // The port's outputs after a write to its data or control register (called on every write).
    virtual void OutputsChanged(const ConnectorOutputs& outputs) = 0;
    // Levels of the status lines (StatusLine bits); lines the device leaves open read high.
    virtual std::uint8_t StatusLines() = 0;
    // Levels the device drives onto the data lines while the port's data lines are inputs;
    // 0xFF where it drives nothing (open lines read high).
    virtual std::uint8_t DataLines() { return 0xFF; }
};

} // namespace sim
