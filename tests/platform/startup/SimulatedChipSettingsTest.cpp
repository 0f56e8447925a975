// TARVIK_SIM_CHIP's text as the programs read it: what each setting does to the simulated
// chip, and that a setting that is not understood, or a write time beyond a second, is named
// and leaves the chip as it was.
#include "platform/startup/SimulatedChipSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using Signature = std::array<std::uint8_t, 3>;
constexpr Signature kAt90s8535 = {0x1E, 0x93, 0x03};

// Reads the text and, when it is understood, applies it: the reason, or empty.
std::string Apply(const std::string& text, sim::ProgrammingAdapter& adapter) {
    platform::SimulatedChipSettings settings;
    std::string error = platform::ParseSimulatedChipSettings(text, settings);
    if (error.empty())
        platform::ApplySimulatedChipSettings(settings, adapter);
    return error;
}

TEST(SimulatedChipSettingsTest, EachSettingChangesItsPartOfTheChip) {
    sim::ProgrammingAdapter adapter;
    const sim::ChipTimings before = adapter.Chip().Memory().Timings();
    EXPECT_EQ(Apply("signature=1e9301,,flash-write-us=6000,eeprom-write-us=9000", adapter), "");
    EXPECT_EQ(adapter.Chip().Signature(), (Signature{0x1E, 0x93, 0x01}));
    EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, 6000u);
    EXPECT_EQ(adapter.Chip().Memory().Timings().eepromWrite, 9000u);
    EXPECT_NE(before.flashWrite, 6000u);
    EXPECT_TRUE(adapter.ChipPresent());

    EXPECT_EQ(Apply("socket=empty", adapter), "");
    EXPECT_FALSE(adapter.ChipPresent());
}

// A second is the longest write a setting may ask for; zero is a chip that is never busy.
TEST(SimulatedChipSettingsTest, WriteTimesFromZeroToASecondAreTaken) {
    for (const std::uint64_t us : {std::uint64_t{0}, platform::kLongestSimulatedWriteUs}) {
        SCOPED_TRACE(us);
        sim::ProgrammingAdapter adapter;
        EXPECT_EQ(
            Apply("flash-write-us=" + std::to_string(us) + ",eeprom-write-us=" + std::to_string(us),
                  adapter),
            "");
        EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, us);
        EXPECT_EQ(adapter.Chip().Memory().Timings().eepromWrite, us);
    }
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
        {"flash-write-us", "TARVIK_SIM_CHIP: 'flash-write-us' is not understood"},
        {"flash-write-us=-5", "TARVIK_SIM_CHIP: 'flash-write-us=-5' is not understood"},
        {"flash-write-us=+5", "TARVIK_SIM_CHIP: 'flash-write-us=+5' is not understood"},
        {"eeprom-write-us=4ms", "TARVIK_SIM_CHIP: 'eeprom-write-us=4ms' is not understood"},
        {"miso=sideways", "TARVIK_SIM_CHIP: 'miso=sideways' is not understood"},
        {"socket=full", "TARVIK_SIM_CHIP: 'socket=full' is not understood"},
        // Beyond a second, and beyond any integer: refused, never wrapped round.
        {"flash-write-us=1000001", "TARVIK_SIM_CHIP: 'flash-write-us=1000001' is more than a "
                                   "second (at most 1000000 microseconds)"},
        {"eeprom-write-us=18446744073709551615",
         "TARVIK_SIM_CHIP: 'eeprom-write-us=18446744073709551615' is more than a second (at "
         "most 1000000 microseconds)"},
        {"flash-write-us=18446744073709551616",
         "TARVIK_SIM_CHIP: 'flash-write-us=18446744073709551616' is more than a second (at "
         "most 1000000 microseconds)"},
        {"flash-write-us=000000000000000000000000000001000", nullptr},
        // The settings before a refused one are not taken either.
        {"signature=1E9301,socket=empty,miso=low,flash-write-us=99999999999999999999999",
         "TARVIK_SIM_CHIP: 'flash-write-us=99999999999999999999999' is more than a second (at "
         "most 1000000 microseconds)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        sim::ProgrammingAdapter adapter;
        const sim::ChipTimings before = adapter.Chip().Memory().Timings();
        if (c.message == nullptr) { // leading zeros are still a number within the bound
            EXPECT_EQ(Apply(c.text, adapter), "");
            EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, 1000u);
            continue;
        }
        EXPECT_EQ(Apply(c.text, adapter), c.message);
        EXPECT_EQ(adapter.Chip().Signature(), kAt90s8535);
        EXPECT_TRUE(adapter.ChipPresent());
        EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, before.flashWrite);
        EXPECT_EQ(adapter.Chip().Memory().Timings().eepromWrite, before.eepromWrite);
    }
}

TEST(SimulatedChipSettingsTest, TheEnvironmentIsReadOnlyWhenSet) {
    sim::ProgrammingAdapter adapter;
    platform::SimulatedChipSettings settings;
    ::unsetenv("TARVIK_SIM_CHIP");
    EXPECT_EQ(platform::SimulatedChipSettingsFromEnvironment(settings), "");
    platform::ApplySimulatedChipSettings(settings, adapter);
    EXPECT_EQ(adapter.Chip().Signature(), kAt90s8535);

    ::setenv("TARVIK_SIM_CHIP", "signature=1E9302", 1);
    EXPECT_EQ(platform::SimulatedChipSettingsFromEnvironment(settings), "");
    platform::ApplySimulatedChipSettings(settings, adapter);
    EXPECT_EQ(adapter.Chip().Signature(), (Signature{0x1E, 0x93, 0x02}));

    ::setenv("TARVIK_SIM_CHIP", "nonsense", 1);
    EXPECT_EQ(platform::SimulatedChipSettingsFromEnvironment(settings),
              "TARVIK_SIM_CHIP: 'nonsense' is not understood");
    ::unsetenv("TARVIK_SIM_CHIP");
}

} // namespace

namespace {

// Reads the text with a lookup of cables and applies it: the reason it was refused, or empty.
std::string ApplyWith(const std::string& text, sim::ProgrammingAdapter& adapter,
                      const platform::AdapterLookup& lookup) {
    platform::SimulatedChipSettings settings;
    std::string error = platform::ParseSimulatedChipSettings(text, settings, lookup);
    if (error.empty())
        platform::ApplySimulatedChipSettings(settings, adapter);
    return error;
}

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
    EXPECT_EQ(ApplyWith("adapter=stk200,flash-write-us=100", adapter, lookup), "");
    EXPECT_EQ(adapter.Wiring().name, "stk200");
    EXPECT_EQ(adapter.Wiring().reset.pin, 9);
    EXPECT_EQ(adapter.Wiring().bufferEnable, (std::vector<int>{4, 5}));
    EXPECT_EQ(adapter.Chip().Memory().Timings().flashWrite, 100u);

    sim::ProgrammingAdapter own;
    EXPECT_EQ(ApplyWith("reset=~4,sck=3,miso=low,mosi=2,miso=10,vcc=5,6", own, {}), "");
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
        EXPECT_EQ(ApplyWith(c.text, untouched, lookup), c.message);
        EXPECT_EQ(untouched.Wiring().name, "tarvik");
    }
    sim::ProgrammingAdapter noLookup;
    EXPECT_EQ(ApplyWith("adapter=stk200", noLookup, {}),
              "TARVIK_SIM_CHIP: adapter=stk200 is not known here");
}

} // namespace

namespace {

// A socket's schedule as it is read: spans in order, each its state and length.
TEST(SimulatedChipSettingsTest, ASocketScheduleIsReadSpanBySpan) {
    platform::SimulatedChipSettings settings;
    ASSERT_EQ(
        platform::ParseSimulatedChipSettings("socket=out:1.5,in:2,out:0.025,miso=low", settings),
        "");
    ASSERT_TRUE(settings.socketSchedule.has_value());
    const sim::SocketSchedule& schedule = *settings.socketSchedule;
    ASSERT_EQ(schedule.Spans().size(), 3u);
    EXPECT_EQ(schedule.Spans()[0].ms, 1500u);
    EXPECT_FALSE(schedule.Spans()[0].chipIn);
    EXPECT_EQ(schedule.Spans()[1].ms, 2000u);
    EXPECT_TRUE(schedule.Spans()[1].chipIn);
    EXPECT_EQ(schedule.Spans()[2].ms, 25u);
    EXPECT_TRUE(settings.miso.has_value()); // the schedule ended at the next setting
    // The socket at the edges of its spans, and as the last span left it after them.
    const std::pair<std::uint64_t, bool> times[] = {{0, false},   {1499, false}, {1500, true},
                                                    {3499, true}, {3500, false}, {999999, false}};
    for (const auto& [ms, in] : times)
        EXPECT_EQ(schedule.ChipInAt(ms), in) << ms;
}

TEST(SimulatedChipSettingsTest, ASocketScheduleNotUnderstoodIsNamed) {
    const char* const texts[] = {"socket=in",
                                 "socket=in:",
                                 "socket=maybe:1",
                                 "socket=in:1,in:x",
                                 "socket=in:1.2345",
                                 "socket=in:3601",
                                 "socket=in:1,socket=out:1",
                                 "socket=empty,socket=in:1",
                                 "socket=in:-1"};
    for (const char* text : texts) {
        platform::SimulatedChipSettings settings;
        EXPECT_NE(platform::ParseSimulatedChipSettings(text, settings), "") << text;
        EXPECT_FALSE(settings.socketSchedule.has_value()) << text;
    }
}

} // namespace
