// Which pins of the 25-pin connector a programming cable ties to the chip's lines, with the
// lines it inverts, the pins that feed its supply and the enable inputs of its line
// buffers. The default is the cable the simulated PC has always carried: SCK on D0 (pin 2),
// RESET on D1 (pin 3), MOSI on STROBE (pin 1), MISO to ACK (pin 10).
#pragma once

#include <string>
#include <vector>

namespace sim {

struct CableLine {
    int pin;
    bool inverted = false;
};

struct CableWiring {
    std::string name = "tarvik";
    CableLine reset{3};
    CableLine sck{2};
    CableLine mosi{1};
    CableLine miso{10};
    // The chip has power only while every one of these is high (none: it has its own).
    std::vector<int> vcc;
    // The cable's buffers pass the lines only while every one of these is low.
    std::vector<int> bufferEnable;
    // Lamps, shown in the line trace only.
    std::vector<int> leds;
};

} // namespace sim
