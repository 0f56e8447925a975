// Where --serial puts a chip's number and how its bytes look.
#include "tools/cli/SerialNumber.h"

#include <gtest/gtest.h>

namespace {

using cli::EncodeSerial;
using cli::ParseSerialPlacement;
using cli::SerialEncoding;
using cli::SerialPlacement;
using formats::Memory;

SerialPlacement Parsed(const std::string& text) {
    SerialPlacement p;
    const std::string error = ParseSerialPlacement(text, p);
    EXPECT_EQ(error, "") << text;
    return p;
}

TEST(SerialPlacement, AddressSizeAndFormatInEitherMemory) {
    struct Case {
        const char* text;
        Memory memory;
        std::size_t address;
        std::size_t size;
        SerialEncoding encoding;
    } cases[] = {
        {"0x1F0:2", Memory::Eeprom, 0x1F0, 2, SerialEncoding::LittleEndian},
        {"eeprom@16:4:be", Memory::Eeprom, 16, 4, SerialEncoding::BigEndian},
        {"flash@0x1FF0:6:dec", Memory::Flash, 0x1FF0, 6, SerialEncoding::Decimal},
        {"0X10:8:hex", Memory::Eeprom, 0x10, 8, SerialEncoding::Hex},
        {"0:20:dec", Memory::Eeprom, 0, 20, SerialEncoding::Decimal},
    };
    for (const Case& c : cases) {
        const SerialPlacement p = Parsed(c.text);
        EXPECT_EQ(p.memory, c.memory) << c.text;
        EXPECT_EQ(p.address, c.address) << c.text;
        EXPECT_EQ(p.size, c.size) << c.text;
        EXPECT_EQ(p.encoding, c.encoding) << c.text;
    }
}

TEST(SerialPlacement, TextsNotUnderstoodAreRefusedAndLeaveThePlacement) {
    for (const char* text :
         {"", "0x1F0", "0x1F0:", ":2", "0x1F0:2:bcd", "ram@0:2", "0x1G:2", "1:2:le:x", "-1:2",
          "0x1F0:0", "0:9", "0:9:be", "0:17:hex", "0:21:dec", "flash@:2"}) {
        SerialPlacement p;
        p.address = 77;
        EXPECT_NE(ParseSerialPlacement(text, p), "") << text;
        EXPECT_EQ(p.address, 77u) << text;
    }
}

TEST(SerialPlacement, MustFitTheMemory) {
    EXPECT_EQ(cli::SerialPlacementFault(Parsed("510:2"), 512), "");
    EXPECT_EQ(cli::SerialPlacementFault(Parsed("511:2"), 512),
              "--serial: 2 bytes at 511 do not fit the 512-byte EEPROM");
    EXPECT_NE(cli::SerialPlacementFault(Parsed("flash@8192:1"), 8192), "");
}

TEST(SerialEncoding, BytesAsEachFormatLaysThemOut) {
    using Bytes = std::vector<std::uint8_t>;
    struct Case {
        const char* place;
        std::uint64_t number;
        Bytes bytes;
    } cases[] = {
        {"0:2", 1, {0x01, 0x00}},
        {"0:2:be", 1, {0x00, 0x01}},
        {"0:4", 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {"0:3:be", 0x0A0B0C, {0x0A, 0x0B, 0x0C}},
        {"0:8", 0xFFFFFFFFFFFFFFFF, Bytes(8, 0xFF)},
        {"0:4:dec", 42, {'0', '0', '4', '2'}},
        {"0:5:hex", 0xBEEF, {'0', 'B', 'E', 'E', 'F'}},
        {"0:20:dec", 18446744073709551615u,
         Bytes{'1', '8', '4', '4', '6', '7', '4', '4', '0', '7',
               '3', '7', '0', '9', '5', '5', '1', '6', '1', '5'}},
    };
    for (const Case& c : cases) {
        const auto bytes = EncodeSerial(Parsed(c.place), c.number);
        ASSERT_TRUE(bytes) << c.place;
        EXPECT_EQ(*bytes, c.bytes) << c.place << " " << c.number;
    }
}

TEST(SerialEncoding, ANumberTooLargeForItsPlaceIsRefused) {
    struct Case {
        const char* place;
        std::uint64_t largest;
    } cases[] = {
        {"0:1", 255},     {"0:2:be", 65535},           {"0:3:dec", 999},
        {"0:2:hex", 255}, {"0:8", 0xFFFFFFFFFFFFFFFF},
    };
    for (const Case& c : cases) {
        const SerialPlacement p = Parsed(c.place);
        EXPECT_EQ(cli::LargestSerial(p), c.largest) << c.place;
        EXPECT_TRUE(EncodeSerial(p, c.largest)) << c.place;
        if (c.largest != 0xFFFFFFFFFFFFFFFF) {
            EXPECT_FALSE(EncodeSerial(p, c.largest + 1)) << c.place;
        }
    }
}

} // namespace
