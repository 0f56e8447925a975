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
