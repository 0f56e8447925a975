// The programming cables Tarvik knows by name. Each row: the name users know the cable
// by, a few words on what it is, and its wiring in the text form of
// platform/AdapterWiring.h; the comment above it says where the pin assignment comes from.
// Adding a cable is adding a row here and a case to the adapters test.
#include "isp/Adapters.h"

#include <cstdio>
#include <cstdlib>

namespace isp {

namespace {

struct Row {
    const char* name;
    const char* description;
    const char* wiring;
};

// "Listed" below: the pin assignment as other parallel-port programmers' cable tables give
// it; the cable's own schematic was not at hand to check it against.
constexpr Row kRows[] = {
    // Tarvik's own adapter, as its programming link has always driven it.
    {"tarvik", "Tarvik's own cable", "reset=3,sck=2,mosi=1,miso=10"},
    // Listed: the five-wire cable of the BSD avrprog tools, D0-D3 feeding the target.
    {"bsd", "five-wire cable of the BSD tools", "reset=7,sck=8,mosi=9,miso=10,vcc=2-5"},
    // STK200/STK300 dongle: a 74HC244 whose two halves D2 and D3 enable when low; D4, D5,
    // D7 and ACK are SCK, MOSI, RESET and MISO (the dongle's published circuit, as its
    // clones reproduce it).
    {"stk200", "STK200/STK300 starter kit dongle", "reset=9,sck=6,mosi=7,miso=10,buff=4,5"},
    // The same dongle with the lamp on D6 lit while programming (same circuit).
    {"pony-stk200", "STK200 dongle, lamp on D6", "reset=9,sck=6,mosi=7,miso=10,buff=4,5,led=8"},
    // Listed: the DT006 development board's direct cable.
    {"dt006", "DT006 board's cable", "reset=4,sck=5,mosi=2,miso=11"},
    // Listed: the bsd cable with a buffer that D4 enables.
    {"alf", "ALF buffered cable", "reset=7,sck=8,mosi=9,miso=10,vcc=2-5,buff=6"},
    // Listed: the SP12 cable, D2-D6 feeding the target.
    {"sp12", "SP12 cable", "reset=3,sck=2,mosi=9,miso=11,vcc=4-8"},
    // Listed: the Picoweb board's cable.
    {"picoweb", "Picoweb board's cable", "reset=2,sck=3,mosi=4,miso=13"},
    // Listed: the ABC Mini board's cable.
    {"abcmini", "ABC Mini board's cable", "reset=4,sck=3,mosi=2,miso=10"},
    // Listed: a Xilinx download cable used for AVRs, D4 feeding its buffer and D3
    // enabling it.
    {"xil", "Xilinx parallel download cable", "reset=4,sck=3,mosi=2,miso=13,vcc=6,buff=5"},
    // Listed: the DAPA (direct AVR parallel access) cable, D1 feeding the target.
    {"dapa", "direct AVR parallel access cable", "reset=16,sck=1,mosi=2,miso=11,vcc=3"},
    // Listed: the AT-ISP cable, every line through an inverting buffer.
    {"atisp", "AT-ISP cable, all lines inverted", "reset=~6,sck=~8,mosi=~7,miso=~10"},
    // Listed: the ERE ISP-AVR cable, RESET inverted.
    {"ere-isp-avr", "ERE ISP-AVR cable", "reset=~4,sck=3,mosi=2,miso=10"},
    // Listed: an Altera ByteBlaster used for AVRs, its buffer enabled by AUTOFD.
    {"blaster", "Altera ByteBlaster", "reset=3,sck=2,mosi=8,miso=11,buff=14"},
    // Listed: the 89ISP cable.
    {"89isp", "89ISP cable", "reset=17,sck=1,mosi=2,miso=10"},
};

std::vector<Adapter> BuildTable() {
    std::vector<Adapter> table;
    for (const Row& row : kRows) {
        Adapter adapter{row.name, row.description, {}, false};
        if (const std::string problem = platform::ParseAdapterWiring(row.wiring, adapter.wiring);
            !problem.empty()) {
            // A row that does not read is a mistake in this file, caught by the tests.
            std::fprintf(stderr, "adapter %s: %s\n", row.name, problem.c_str());
            std::abort();
        }
        table.push_back(adapter);
    }
    return table;
}

} // namespace

const std::vector<Adapter>& AdapterTable() {
    static const std::vector<Adapter> table = BuildTable();
    return table;
}

const Adapter& DefaultAdapter() {
    return AdapterTable().front();
}

} // namespace isp
