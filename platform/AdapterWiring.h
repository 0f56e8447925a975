// How a programming cable connects the chip's four serial programming lines to the 25-pin
// connector of a PC parallel port, and which other pins it wants driven while the chip is
// held: pins that feed the cable's supply (VCC, high), the enable inputs of its line
// buffers (low), and a lamp (high). Pins 2-9 are the data register's D0-D7; 1, 14, 16 and
// 17 the control register's outputs; 10, 11, 12, 13 and 15 the status register's inputs;
// 18-25 are ground.
//
// The text form, as on a command line and in the user's adapters file, is a comma-separated
// list of key=value items:
//
//   reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6
//
// reset, sck, mosi and miso take one pin, with ~ in front where the cable inverts that
// line; vcc, buff and led take pins and ranges (vcc=2-5), and a bare number after them is
// one more pin of the same list (buff=4,5); end=vcc-off drops the VCC pins when the chip
// is released (they stay high otherwise), end=buff-on keeps the buffers enabled.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct WiredLine {
    int pin = 0; // DB-25 pin, 0 while not given
    bool inverted = false;
    bool operator==(const WiredLine&) const = default;
};

struct AdapterWiring {
    WiredLine reset;
    WiredLine sck;
    WiredLine mosi;
    WiredLine miso;
    std::vector<int> vcc;     // driven high while the chip is held
    std::vector<int> buffers; // driven low while the chip is held
    std::vector<int> leds;    // driven high while the chip is held, low after
    bool vccOffAtEnd = false;
    bool buffersOnAtEnd = false;
    bool operator==(const AdapterWiring&) const = default;
};

enum class PinKind { Output, Input, Ground, None };

// What the connector's pin is to the PC: an output it drives, an input it reads, ground,
// or no pin at all.
PinKind KindOfPin(int pin);

// The connector's name for the pin: "D3", "STROBE", "ACK", ...
const char* PinName(int pin);

// Reads the text form into `wiring`; the reason when the text is not understood or the
// wiring cannot work (a line missing, a pin used twice, an input pin given as an output),
// empty otherwise.
std::string ParseAdapterWiring(const std::string& text, AdapterWiring& wiring);

// The reason a wiring cannot work, or empty.
std::string CheckAdapterWiring(const AdapterWiring& wiring);

// The text form, which ParseAdapterWiring reads back into the same wiring.
std::string FormatAdapterWiring(const AdapterWiring& wiring);

// The wiring in words, one line at a time: "RESET pin 9 (D7), SCK pin 6 (D4), ...".
std::string DescribeAdapterWiring(const AdapterWiring& wiring);

} // namespace platform
