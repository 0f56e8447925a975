// A cable's wiring in its text form: what it reads, what it refuses and why.
#include "platform/AdapterWiring.h"

#include <gtest/gtest.h>

namespace {

using platform::AdapterWiring;

TEST(AdapterWiringTest, ReadsLinesInversionsAndPinLists) {
    AdapterWiring wiring;
    ASSERT_EQ(platform::ParseAdapterWiring(
                  " reset=~4, sck=3,mosi=2,miso=~11,vcc=6-8,buff=14,16,led=5,end=vcc-off", wiring),
              "");
    EXPECT_EQ(wiring.reset, (platform::WiredLine{4, true}));
    EXPECT_EQ(wiring.sck, (platform::WiredLine{3, false}));
    EXPECT_EQ(wiring.miso, (platform::WiredLine{11, true}));
    EXPECT_EQ(wiring.vcc, (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(wiring.buffers, (std::vector<int>{14, 16}));
    EXPECT_EQ(wiring.leds, (std::vector<int>{5}));
    EXPECT_TRUE(wiring.vccOffAtEnd);
    EXPECT_FALSE(wiring.buffersOnAtEnd);
    // The text form reads back into the same wiring.
    const std::string text = platform::FormatAdapterWiring(wiring);
    EXPECT_EQ(text, "reset=~4,sck=3,mosi=2,miso=~11,vcc=6-8,buff=14,16,led=5,end=vcc-off");
    AdapterWiring again;
    ASSERT_EQ(platform::ParseAdapterWiring(text, again), "");
    EXPECT_EQ(again, wiring);
}

TEST(AdapterWiringTest, RefusesWiringsThatCannotWork) {
    struct Case {
        const char* text;
        const char* reason;
    };
    const Case cases[] = {
        {"reset=3,sck=2,mosi=1", "miso is not given"},
        {"sck=2,mosi=1,miso=10", "reset is not given"},
        {"reset=3,sck=3,mosi=1,miso=10", "pin 3 is used twice (reset and sck)"},
        {"reset=3,sck=2,mosi=1,miso=10,vcc=4-6,buff=5", "pin 5 is used twice (vcc and buff)"},
        {"reset=10,sck=2,mosi=1,miso=11",
         "reset goes from the PC to the chip, but pin 10 (ACK) is not an output of the port"},
        {"reset=3,sck=2,mosi=1,miso=4",
         "miso goes from the chip to the PC, but pin 4 (D2) is not an input of the port (10, "
         "11, 12, 13 or 15)"},
        {"reset=3,sck=2,mosi=1,miso=10,vcc=20",
         "vcc is driven by the PC, but pin 20 (GND) is not an output of the port"},
        {"reset=3,sck=2,mosi=1,miso=10,buff=26", "buff: there is no pin 26 (1 to 25)"},
        {"reset=x3,sck=2,mosi=1,miso=10",
         "reset takes a pin number, with ~ in front for an inverted line, not 'x3'"},
        {"reset=3,reset=4,sck=2,mosi=1,miso=10", "reset is given twice"},
        {"reset=3,sck=2,mosi=1,miso=10,vcc=5-2",
         "'5-2' is neither a pin number nor a range of pins such as 2-5"},
        {"reset=3,sck=2,mosi=1,miso=10,buff=4-450444444",
         "'4-450444444' is not a range of the connector's pins (1 to 25)"},
        {"reset=3,sck=2,mosi=1,miso=10,vcc=0-5",
         "'0-5' is not a range of the connector's pins (1 to 25)"},
        {"reset=3,sck=2,mosi=1,miso=10,clk=4",
         "'clk' is not a line of a cable (reset, sck, mosi, miso, vcc, buff, led, end)"},
        {"4,reset=3,sck=2,mosi=1,miso=10", "'4' is not a key=value item"},
        {"reset=3,sck=2,mosi=1,miso=10,end=later", "end takes vcc-off or buff-on, not 'later'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AdapterWiring wiring;
        wiring.vcc = {9};
        EXPECT_EQ(platform::ParseAdapterWiring(c.text, wiring), c.reason);
        EXPECT_EQ(wiring.vcc, (std::vector<int>{9})) << "a refused text changes nothing";
    }
}

} // namespace
