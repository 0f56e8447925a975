// Decoding Intel HEX text from the text area into the flash image: which bytes land where,
// the last address, the messages, and that a failed decode leaves the image alone.
#include "tests/app/HexLoaderFixture.h"
#include "tests/support/HexText.h"

#include <string>
#include <utility>
#include <vector>

namespace {

namespace H = hex_text;
using H::Bytes;

constexpr char kNotIntelHex[] = "File not intel hex format\n";
constexpr char kCheckSumError[] = "Check sum error";
constexpr char kFileTooLarge[] = "File too large for the hex buffer (at most 24576 bytes)\n";
constexpr char kBeyondFlash[] = "Data record outside the flash memory (above address 1FFF)\n";

// What the dialog holds before each decode, so that a failed decode shows as no change.
constexpr DWORD kPreviousLastAddress = 1234;

struct Stored {
    std::uint16_t address;
    Bytes data;
};

struct DecodeCase {
    const char* name;
    std::string text;
    // On success: the records' bytes over an image of 0x00, and the last address.
    std::vector<Stored> stored;
    DWORD lastAddress;
    // The one message of a failed decode; none on success.
    const char* message;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

std::string WithBadChecksum(std::string record) {
    const char last = record.back();
    record.back() = last == '0' ? '1' : '0';
    return record;
}

Bytes Counting(std::size_t count, std::uint8_t from = 1) {
    Bytes data(count);
    for (std::size_t i = 0; i < count; ++i)
        data[i] = static_cast<std::uint8_t>(from + i);
    return data;
}

std::vector<DecodeCase> DecodeCases() {
    const std::string oneByte = H::Lines({":0100000055AA", ":00000001FF"});
    return {
        {"FullImageAscending", H::ImageFile(H::Pattern()), {{0, H::Pattern()}}, 8191, nullptr},
        {"OneByteAtZero", oneByte, {{0, {0x55}}}, 0, nullptr},
        {"NoLineEnds", ":0100000055AA:00000001FF", {{0, {0x55}}}, 0, nullptr},
        {"DescendingRecordsLastAddressIsTheHighestWritten",
         H::Lines({H::Data(0x1000, {1, 2, 3, 4}), H::Data(0x0200, {5, 6}), H::End()}),
         {{0x1000, {1, 2, 3, 4}}, {0x0200, {5, 6}}},
         0x1003,
         nullptr},
        {"HighestRecordInTheMiddle",
         H::Lines({H::Data(0x0100, {1}), H::Data(0x1FFE, {2, 3}), H::Data(0x0040, {4}), H::End()}),
         {{0x0100, {1}}, {0x1FFE, {2, 3}}, {0x0040, {4}}},
         0x1FFF,
         nullptr},
        {"LaterRecordOverwritesEarlier",
         H::Lines({H::Data(0, {1, 2, 3}), H::Data(1, {9}), H::End()}),
         {{0, {1, 9, 3}}},
         2,
         nullptr},
        {"CountZeroStoresNothingAndKeepsLastAddress",
         H::Lines(
             {H::Data(0x0010, {0xAA, 0xBB}), H::Data(0x0100, {}), H::Data(0xFFFF, {}), H::End()}),
         {{0x0010, {0xAA, 0xBB}}},
         0x0011,
         nullptr},
        {"OnlyCountZeroLeavesLastAddressZero",
         H::Lines({H::Data(0x0100, {}), H::End()}),
         {},
         0,
         nullptr},
        {"ExtendedLinearAddressDoesNotMoveData",
         H::Lines({H::ExtendedLinearAddress(1), H::Data(0x0020, {0x11, 0x22}), H::End()}),
         {{0x0020, {0x11, 0x22}}},
         0x0021,
         nullptr},
        {"OtherRecordTypesSkipped",
         H::Lines({H::Record(2, 0, {0x10, 0x00}), H::Record(3, 0, {0, 0, 1, 0}),
                   H::Record(5, 0, {0, 0, 0, 0x40}), H::Record(0x7F, 0x0040, {0xEE}),
                   H::Data(0x0030, {0x33}), H::End()}),
         {{0x0030, {0x33}}},
         0x0030,
         nullptr},
        {"EndRecordWithDataEndsWithoutStoringIt",
         H::Lines({H::Data(0, {7}), H::Record(1, 0x0100, {0xAA, 0xBB}), H::Data(0x10, {9})}) +
             "anything after the end is never read: \x01\xFF G",
         {{0, {7}}},
         0,
         nullptr},
        {"OtherText254BeforeFirstRecordLoads",
         std::string(254, '#') + oneByte,
         {{0, {0x55}}},
         0,
         nullptr},
        {"OtherText255BeforeFirstRecordRefused",
         std::string(255, '#') + oneByte,
         {},
         0,
         kNotIntelHex},
        {"Gap253BetweenRecordsLoads",
         H::Data(0, {1}) + std::string(253, '\n') + H::End(),
         {{0, {1}}},
         0,
         nullptr},
        {"Gap254BetweenRecordsRefused",
         H::Data(0, {1}) + std::string(254, '\n') + H::End(),
         {},
         0,
         kNotIntelHex},
        {"NoEndRecord", H::Lines({H::Data(0, {1, 2}), H::Data(2, {3})}), {}, 0, kNotIntelHex},
        {"EmptyText", "", {}, 0, kNotIntelHex},
        {"NoRecordAtAll", "hello world\r\n", {}, 0, kNotIntelHex},
        {"ChecksumErrorInThirdRecord",
         H::Lines({H::Data(0, {1}), H::Data(1, {2}), WithBadChecksum(H::Data(2, {3})), H::End()}),
         {},
         0,
         kCheckSumError},
        {"ChecksumErrorInEndRecord",
         H::Lines({H::Data(0, {1}), ":00000001FE"}),
         {},
         0,
         kCheckSumError},
        // The characters between '9' and 'A' read as the digit 0.
        {"ColonInsideDataField", H::Lines({":01000000:5FA", H::End()}), {{0, {0x05}}}, 0, nullptr},
        {"ColonInsideAddressField",
         H::Lines({":01:0100011DE", H::End()}),
         {{0x0010, {0x11}}},
         0x0010,
         nullptr},
        {"QuestionMarkAndAtSignReadAsZero",
         H::Lines({":01?@10007778", H::End()}),
         {{0x0010, {0x77}}},
         0x0010,
         nullptr},
        {"LowerCaseDigits",
         H::Lines({":0100000055aa", ":02001000abcd76", ":00000001ff"}),
         {{0, {0x55}}, {0x0010, {0xAB, 0xCD}}},
         0x0011,
         nullptr},
        {"LetterGInData", H::Lines({":01000000G5FA", H::End()}), {}, 0, kNotIntelHex},
        {"LowerCaseGInChecksum", H::Lines({":010000005Ag0", H::End()}), {}, 0, kNotIntelHex},
        {"XInCount", H::Lines({":x1000000550A", H::End()}), {}, 0, kNotIntelHex},
        {"SpaceInAddress", H::Lines({":01 0000055AA", H::End()}), {}, 0, kNotIntelHex},
        {"LineEndInsideRecord", H::Lines({":0200000001", H::End()}), {}, 0, kNotIntelHex},
        {"ByteAbove0x7FInType",
         H::Lines({":010000\x80"
                   "055AA",
                   H::End()}),
         {},
         0,
         kNotIntelHex},
        {"NulInData",
         H::Lines({std::string(":01000000\0"
                               "5FA",
                               13),
                   H::End()}),
         {},
         0,
         kNotIntelHex},
        {"CutShortInChecksum", ":0100000055A", {}, 0, kNotIntelHex},
        {"CutShortAfterCount", ":01", {}, 0, kNotIntelHex},
        {"CutShortInCount", ":0", {}, 0, kNotIntelHex},
        {"ColonAlone", ":", {}, 0, kNotIntelHex},
        {"CutShortEndRecord", H::Data(0, {1}) + "\r\n:00000001F", {}, 0, kNotIntelHex},
        {"LastByteOfFlash",
         H::Lines({H::Data(0x1FFF, {0x42}), H::End()}),
         {{0x1FFF, {0x42}}},
         8191,
         nullptr},
        {"LongestRecordEndingAtLastByte",
         H::Lines({H::Data(0x1F01, Counting(255)), H::End()}),
         {{0x1F01, Counting(255)}},
         8191,
         nullptr},
        {"RecordReachingPastFlashRefused",
         H::Lines({H::Data(0, {1}), H::Data(0x1FFF, {1, 2}), H::End()}),
         {},
         0,
         kBeyondFlash},
        {"LongRecordReachingPastFlashRefused",
         H::Lines({H::Data(0x1F02, Counting(255)), H::End()}),
         {},
         0,
         kBeyondFlash},
        {"RecordAtTopOfAddressSpaceRefused",
         H::Lines({H::Data(0xFFFF, {1}), H::End()}),
         {},
         0,
         kBeyondFlash},
        {"RecordStartingPastFlashRefused",
         H::Lines({H::Data(0x2000, {1}), H::End()}),
         {},
         0,
         kBeyondFlash},
    };
}

class HexDecodeTest : public HexLoaderFixture, public ::testing::WithParamInterface<DecodeCase> {
protected:
    void SetUp() override {
        Dialog().SetImage(H::Pattern(0x33));
        Dialog().m_nLastAddress = kPreviousLastAddress;
    }
};

TEST_P(HexDecodeTest, ImageLastAddressAndMessage) {
    const DecodeCase& c = GetParam();
    Dialog().SetText(c.text);

    const int result = Dialog().DecodeIntelHex();

    if (c.message == nullptr) {
        EXPECT_EQ(result, TRUE);
        Bytes expected(8192, 0x00);
        for (const Stored& record : c.stored)
            std::copy(record.data.begin(), record.data.end(), expected.begin() + record.address);
        EXPECT_EQ(Dialog().Image(), expected);
        EXPECT_EQ(Dialog().m_nLastAddress, c.lastAddress);
        EXPECT_TRUE(m_boxes.Boxes().empty()) << m_boxes.Boxes().front().text;
    } else {
        EXPECT_EQ(result, FALSE);
        EXPECT_EQ(Dialog().Image(), H::Pattern(0x33)) << "a failed decode changed the image";
        EXPECT_EQ(Dialog().m_nLastAddress, kPreviousLastAddress);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, c.message);
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK);
        EXPECT_EQ(m_boxes.Boxes()[0].title, platform::ui::ApplicationName());
    }
    // The text area is only read.
    EXPECT_TRUE(Dialog().TextAreaHolds(c.text));
    EXPECT_EQ(NewAssertionFailures(), 0);
}

INSTANTIATE_TEST_SUITE_P(Records, HexDecodeTest, ::testing::ValuesIn(DecodeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

using HexDecodeBoundaryTest = HexLoaderFixture;

// Whatever stands in the text area beyond m_nFileLength (here the rest of a good file) is
// never read: every cut before the end record's last digit fails, every later one loads.
TEST_F(HexDecodeBoundaryTest, TextBeyondFileLengthIsNeverRead) {
    const std::string first = H::Data(0x0100, {0xDE, 0xAD});
    const std::string text = first + "\r\n" + H::End() + "\r\n";
    const std::size_t endOfEndRecord = text.size() - 2;
    Dialog().SetText(text);

    for (std::size_t cut = 0; cut <= text.size(); ++cut) {
        SCOPED_TRACE("length " + std::to_string(cut));
        m_boxes.Clear();
        Dialog().m_FlashImage.fill(0xA5);
        Dialog().m_nLastAddress = kPreviousLastAddress;
        Dialog().m_nFileLength = static_cast<DWORD>(cut);

        const int result = Dialog().DecodeIntelHex();

        if (cut < endOfEndRecord) {
            EXPECT_EQ(result, FALSE);
            EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kNotIntelHex});
            EXPECT_EQ(Dialog().m_FlashImage[0x0100], 0xA5);
            EXPECT_EQ(Dialog().m_nLastAddress, kPreviousLastAddress);
        } else {
            EXPECT_EQ(result, TRUE);
            EXPECT_TRUE(m_boxes.Texts().empty());
            EXPECT_EQ(Dialog().m_FlashImage[0x0100], 0xDE);
            EXPECT_EQ(Dialog().m_FlashImage[0x0102], 0x00);
            EXPECT_EQ(Dialog().m_nLastAddress, 0x0101u);
        }
    }
}

// A length beyond the text area is refused before a single character is looked at.
TEST_F(HexDecodeBoundaryTest, LengthBeyondTextAreaRefused) {
    Dialog().SetText(H::Lines({H::Data(0, {1}), H::End()}));
    Dialog().m_nFileLength = CTarvikDlg::kFileBufferSize + 1;
    Dialog().m_FlashImage.fill(0xA5);

    EXPECT_EQ(Dialog().DecodeIntelHex(), FALSE);

    EXPECT_EQ(m_boxes.Texts(), std::vector<std::string>{kFileTooLarge});
    EXPECT_EQ(Dialog().m_FlashImage[0], 0xA5);
}

// While the error is on screen the image still holds the previous file.
TEST_F(HexDecodeBoundaryTest, ImageUntouchedWhileErrorIsShown) {
    Dialog().m_FlashImage.fill(0xA5);
    Dialog().SetText(H::Lines({H::Data(0, {1, 2, 3}), WithBadChecksum(H::Data(3, {4}))}));
    std::vector<BYTE> seen;
    m_boxes.OnShow([&](const auto&) { seen = Dialog().Image(); });

    Dialog().DecodeIntelHex();

    EXPECT_EQ(seen, std::vector<BYTE>(8192, 0xA5));
}

using HexDigitValueTest = HexLoaderFixture;

TEST_F(HexDigitValueTest, EveryCharacter) {
    for (int c = 0; c < 256; ++c) {
        int expected = 0xFF; // no digit
        if (c >= '0' && c <= '9')
            expected = c - '0';
        else if (c >= ':' && c <= '@')
            expected = 0;
        else if (c >= 'A' && c <= 'F')
            expected = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            expected = c - 'a' + 10;
        EXPECT_EQ(Dialog().HexDigitValue(static_cast<BYTE>(c)), expected) << "character " << c;
    }
}

using StoreHexRecordTest = HexLoaderFixture;

TEST_F(StoreHexRecordTest, CopiesInOrderAndSetsLastAddress) {
    const BYTE data[] = {0x10, 0x20, 0x30};
    EXPECT_EQ(Dialog().StoreHexRecord(0x1FFD, data, 3), TRUE);
    EXPECT_EQ(Dialog().m_FlashImage[0x1FFD], 0x10);
    EXPECT_EQ(Dialog().m_FlashImage[0x1FFE], 0x20);
    EXPECT_EQ(Dialog().m_FlashImage[0x1FFF], 0x30);
    EXPECT_EQ(Dialog().m_nLastAddress, 8191u);

    EXPECT_EQ(Dialog().StoreHexRecord(0x0040, data, 0), TRUE);
    EXPECT_EQ(Dialog().m_nLastAddress, 8191u) << "a record of no bytes moved the last address";
    EXPECT_EQ(NewAssertionFailures(), 0);
}

// Nothing is ever written outside the image, even by a caller that did not check.
TEST_F(StoreHexRecordTest, RecordOutsideImageRefusedWhole) {
    const std::vector<BYTE> data(16, 0x77);
    Dialog().m_nLastAddress = 5;

    EXPECT_EQ(Dialog().StoreHexRecord(0x1FF8, data.data(), 16), FALSE);
    EXPECT_EQ(Dialog().StoreHexRecord(0xFFFF, data.data(), 1), FALSE);

    EXPECT_EQ(Dialog().Image(), std::vector<BYTE>(8192, 0x00));
    EXPECT_EQ(Dialog().m_nLastAddress, 5u);
    EXPECT_EQ(NewAssertionFailures(), 2);
}

} // namespace
