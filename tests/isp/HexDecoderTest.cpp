// The Intel HEX decoder as a function of its text alone: each result carries its own image
// and last address, or the error and the message to show.
#include "isp/HexDecoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

isp::HexDecodeResult Decode(const std::string& text) {
    return isp::DecodeIntelHex(reinterpret_cast<const BYTE*>(text.data()), text.size());
}

struct DecodeCase {
    const char* name;
    std::string text;
    isp::HexError error;
    const char* message;
    DWORD lastAddress;
};

TEST(HexDecoderTest, EachTextGivesItsImageOrItsError) {
    const DecodeCase cases[] = {
        {"one byte at 0", ":0100000055AA\r\n:00000001FF\r\n", isp::HexError::None, "", 0},
        {"descending records", ":0110000011DE\n:0100100022CD\n:00000001FF\n", isp::HexError::None,
         "", 0x1000},
        {"no end record", ":0100000055AA\r\n", isp::HexError::NotIntelHex,
         "File not intel hex format\n", 0},
        {"bad checksum", ":0100000055AB\r\n:00000001FF\r\n", isp::HexError::CheckSum,
         "Check sum error", 0},
        {"above the flash", ":021FFF00AABB7B\n:00000001FF\n", isp::HexError::BeyondFlash,
         "Data record outside the flash memory (above address 1FFF)\n", 0},
        {"cut short", ":0400000011", isp::HexError::NotIntelHex, "File not intel hex format\n", 0},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const isp::HexDecodeResult result = Decode(c.text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.Ok(), c.error == isp::HexError::None);
        EXPECT_EQ(result.message, c.message);
        if (result.Ok()) {
            EXPECT_EQ(result.nLastAddress, c.lastAddress);
        }
    }
}

// No state survives a decode: each result starts from an image of zeros, whatever was
// decoded before it.
TEST(HexDecoderTest, DecodesAreIndependent) {
    const isp::HexDecodeResult first = Decode(":020010001234A8\n:00000001FF\n");
    ASSERT_TRUE(first.Ok());
    EXPECT_EQ(first.image[0x10], 0x12);
    EXPECT_EQ(first.image[0x11], 0x34);
    EXPECT_EQ(first.nLastAddress, 0x11u);

    EXPECT_EQ(Decode(":020010001234A9\n:00000001FF\n").error, isp::HexError::CheckSum);

    const isp::HexDecodeResult second = Decode(":010000009966\n:00000001FF\n");
    ASSERT_TRUE(second.Ok());
    EXPECT_EQ(second.image[0], 0x99);
    EXPECT_EQ(second.image[0x10], 0x00);
    EXPECT_EQ(second.image[0x11], 0x00);
    EXPECT_EQ(second.nLastAddress, 0u);
}

} // namespace
