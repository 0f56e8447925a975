// The Intel HEX writer and reader of the simulated chip's state file.
#include "sim/IntelHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

TEST(IntelHexTest, WritesSixteenByteRecordsWithChecksumsAndAnEndRecord) {
    std::array<std::uint8_t, 48> image;
    image.fill(0xFF);
    for (std::size_t i = 0; i < 16; ++i)
        image[i] = static_cast<std::uint8_t>(i);
    image[40] = 0x00;
    EXPECT_EQ(sim::WriteIntelHex(image, 0xFF), ":10000000000102030405060708090A0B0C0D0E0F78\r\n"
                                               ":10002000FFFFFFFFFFFFFFFF00FFFFFFFFFFFFFFDF\r\n"
                                               ":00000001FF\r\n");
    // Without a value to skip every record is written.
    const std::string all = sim::WriteIntelHex(image);
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 4);
}

TEST(IntelHexTest, ReadsWhatItWritesAndLeavesUnnamedBytesAlone) {
    std::vector<std::uint8_t> image(8192);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i % 251);
    image[8191] = 0xFF;
    std::vector<std::uint8_t> back(8192, 0xFF);
    EXPECT_FALSE(sim::ReadIntelHex(sim::WriteIntelHex(image, 0xFF), back).has_value());
    EXPECT_EQ(back, image);

    // Lower case, LF line ends, blank lines and short records are all records.
    std::vector<std::uint8_t> small(8, 0x11);
    EXPECT_FALSE(sim::ReadIntelHex("\n:02000400abcd82\n\n:00000001ff\n", small).has_value());
    EXPECT_EQ(small, (std::vector<std::uint8_t>{0x11, 0x11, 0x11, 0x11, 0xAB, 0xCD, 0x11, 0x11}));
}

TEST(IntelHexTest, ReportsTheFirstFaultWithItsLine) {
    struct Case {
        const char* text;
        unsigned line;
        const char* what;
    };
    for (const Case& c : {
             Case{":0100000011EF\r\n:00000001FF\r\n", 1, "checksum error"},
             Case{":0100000011EE\r\n:00000001FF\r\n", 0, nullptr},
             Case{":0100000011EE\r\nrubbish\r\n:00000001FF\r\n", 2, "not a record"},
             Case{":01000000G1EE\r\n", 1, "not a record"},
             Case{":020000001100\r\n", 1, "record length does not match its byte count"},
             Case{":020000040000FA\r\n:00000001FF\r\n", 1, "unsupported record type"},
             Case{":02000F00AABB8A\r\n:00000001FF\r\n", 1, "data beyond the end of the memory"},
             Case{":0100000011EE", 1, "no end record"},
             Case{"", 0, "no end record"},
         }) {
        SCOPED_TRACE(c.text);
        std::array<std::uint8_t, 16> image{};
        const auto fault = sim::ReadIntelHex(c.text, image);
        if (c.what == nullptr) {
            EXPECT_FALSE(fault.has_value());
            continue;
        }
        ASSERT_TRUE(fault.has_value());
        EXPECT_EQ(fault->line, c.line);
        EXPECT_EQ(fault->what, c.what);
    }
}

} // namespace
