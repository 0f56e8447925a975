// TARVIK_SIM_CHIP's text as the programs read it: what each setting does to the simulated
// chip, and that a setting that is not understood is named and leaves the chip as it was.
#include "platform/startup/SimulatedChipSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Signature = std::array<std::uint8_t, 3>;
constexpr Signature kAt90s8535 = {0x1E, 0x93, 0x03};

TEST(SimulatedChipSettingsTest, EachSettingChangesItsPartOfTheChip) {
    sim::ProgrammingAdapter adapter;
    const sim::ChipTimings before = adapter.Chip().Memory().Timings();
    EXPECT_EQ(platform::ApplySimulatedChipSettings(
                  "signature=1e9301,,flash-write-us=6000,eeprom-write-us=9000", adapter),
              "");
    EXPECT_EQ(adapter.Chip().Signature(), (Signature{0x1E, 0x93, 0x01}));
    EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, 6000u);
    EXPECT_EQ(adapter.Chip().Memory().Timings().eepromWrite, 9000u);
    EXPECT_NE(before.flashWrite, 6000u);
    EXPECT_TRUE(adapter.ChipPresent());

    EXPECT_EQ(platform::ApplySimulatedChipSettings("socket=empty", adapter), "");
    EXPECT_FALSE(adapter.ChipPresent());
}

TEST(SimulatedChipSettingsTest, ASettingNotUnderstoodIsNamed) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"bogus", "TARVIK_SIM_CHIP: 'bogus' is not understood"},
        {"signature=1E93", "TARVIK_SIM_CHIP: 'signature=1E93' is not understood"},
        {"signature=1E93GG", "TARVIK_SIM_CHIP: signature takes six hexadecimal digits"},
        {"flash-write-us=", "TARVIK_SIM_CHIP: 'flash-write-us=' is not understood"},
        {"flash-write-us=-5", "TARVIK_SIM_CHIP: 'flash-write-us=-5' is not understood"},
        {"miso=sideways", "TARVIK_SIM_CHIP: 'miso=sideways' is not understood"},
        {"socket=full", "TARVIK_SIM_CHIP: 'socket=full' is not understood"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sim::ProgrammingAdapter adapter;
        EXPECT_EQ(platform::ApplySimulatedChipSettings(c.text, adapter), c.message);
        EXPECT_EQ(adapter.Chip().Signature(), kAt90s8535);
        EXPECT_TRUE(adapter.ChipPresent());
    }
}

TEST(SimulatedChipSettingsTest, TheEnvironmentIsReadOnlyWhenSet) {
    sim::ProgrammingAdapter adapter;
    ::unsetenv("TARVIK_SIM_CHIP");
    EXPECT_EQ(platform::ApplySimulatedChipSettingsFromEnvironment(adapter), "");
    EXPECT_EQ(adapter.Chip().Signature(), kAt90s8535);

    ::setenv("TARVIK_SIM_CHIP", "signature=1E9302", 1);
    EXPECT_EQ(platform::ApplySimulatedChipSettingsFromEnvironment(adapter), "");
    EXPECT_EQ(adapter.Chip().Signature(), (Signature{0x1E, 0x93, 0x02}));

    ::setenv("TARVIK_SIM_CHIP", "nonsense", 1);
    EXPECT_EQ(platform::ApplySimulatedChipSettingsFromEnvironment(adapter),
              "TARVIK_SIM_CHIP: 'nonsense' is not understood");
    ::unsetenv("TARVIK_SIM_CHIP");
}

} // namespace

namespace {

// The cable: by name through the program's lookup, or as a wiring of its own, together
// with the other settings.
TEST(SimulatedChipSettingsTest, TheAdapterIsWiredByNameOrByItsPins) {
    const platform::AdapterLookup lookup = [](const std::string& name,
                                              platform::AdapterWiring& wiring) -> std::string {
        if (name != "stk200")
            return "there is no adapter called '" + name + "'";
        return platform::ParseAdapterWiring("reset=9,sck=6,mosi=7,miso=10,buff=4,5", wiring);
    };
    sim::ProgrammingAdapter adapter;
    EXPECT_EQ(
        platform::ApplySimulatedChipSettings("adapter=stk200,flash-write-us=100", adapter, lookup),
        "");
    EXPECT_EQ(adapter.Wiring().name, "stk200");
    EXPECT_EQ(adapter.Wiring().reset.pin, 9);
    EXPECT_EQ(adapter.Wiring().bufferEnable, (std::vector<int>{4, 5}));
    EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, 100u);

    sim::ProgrammingAdapter own;
    EXPECT_EQ(
        platform::ApplySimulatedChipSettings("reset=~4,sck=3,miso=low,mosi=2,miso=10,vcc=5,6", own),
        "");
    EXPECT_EQ(own.Wiring().reset.pin, 4);
    EXPECT_TRUE(own.Wiring().reset.inverted);
    EXPECT_EQ(own.Wiring().miso.pin, 10);
    EXPECT_EQ(own.Wiring().vcc, (std::vector<int>{5, 6}));

    struct Case {
        const char* text;
        const char* message;
    };
    const Case refused[] = {
        {"adapter=maxi", "TARVIK_SIM_CHIP: there is no adapter called 'maxi'"},
        {"adapter=stk200,reset=3", "TARVIK_SIM_CHIP: adapter=stk200 and a wiring of its own "
                                   "cannot go together"},
        {"reset=3,sck=3,mosi=1,miso=10", "TARVIK_SIM_CHIP: pin 3 is used twice (reset and sck)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.text);
        sim::ProgrammingAdapter untouched;
        EXPECT_EQ(platform::ApplySimulatedChipSettings(c.text, untouched, lookup), c.message);
        EXPECT_EQ(untouched.Wiring().name, "tarvik");
    }
    sim::ProgrammingAdapter noLookup;
    EXPECT_EQ(platform::ApplySimulatedChipSettings("adapter=stk200", noLookup),
              "TARVIK_SIM_CHIP: adapter=stk200 is not known here");
}

} // namespace
