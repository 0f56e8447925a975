// The image formats: hostile input of every kind refused with the line that is wrong, the
// standard's addressing and record types honoured, and what is written read back the same.
#include "formats/ElfImage.h"
#include "formats/ImageFile.h"
#include "formats/IntelHex.h"
#include "formats/RawBinary.h"
#include "formats/SRecord.h"
#include "tests/formats/ElfBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using formats::DecodeResult;
using formats::Format;
using formats::Memory;
using formats::MemoryImage;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct HostileCase {
    const char* name;
    Memory memory;
    std::string text;
    unsigned line;       // the line the fault must name
    const char* message; // a part of the message
};

void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

class IntelHexHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(IntelHexHostile, IsRefusedNamingItsLine) {
    const HostileCase& c = GetParam();
    MemoryImage image(c.memory);
    const DecodeResult r = formats::DecodeIntelHex(c.text, image);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
}

const std::string kEof = ":00000001FF\n";

INSTANTIATE_TEST_SUITE_P(
    Table, IntelHexHostile,
    testing::Values(
        HostileCase{"empty", Memory::Flash, "", 0, "no end-of-file record"},
        HostileCase{"cut_short", Memory::Flash, ":0100000055AA\n:0100010055", 2,
                    "the byte count says 1 data bytes, the record carries 0"},
        HostileCase{"no_eof", Memory::Flash, ":0100000055AA\n", 1, "no end-of-file record"},
        HostileCase{"bad_checksum_third", Memory::Flash,
                    ":0100000011EE\n:0100010022DC\n:0100020033CB\n" + kEof, 3,
                    "checksum error: the record says 0xCB, its bytes need 0xCA"},
        HostileCase{"text_line", Memory::Flash, ":0100000011EE\nhello\n" + kEof, 2,
                    "not an Intel HEX record"},
        HostileCase{"non_hex_digit", Memory::Flash, ":01000000G1EE\n" + kEof, 1,
                    "'G' is not a hexadecimal digit"},
        HostileCase{"nul_byte", Memory::Flash, std::string(":0100000011EE\0\n", 15) + kEof, 1,
                    "byte 0x00 is not"},
        HostileCase{"count_too_big", Memory::Flash, ":0200000011ED\n" + kEof, 1,
                    "the byte count says 2 data bytes, the record carries 1"},
        HostileCase{"too_short", Memory::Flash, ":0000\n" + kEof, 1, "too short"},
        HostileCase{"past_flash", Memory::Flash, ":021FFF00AABB7B\n" + kEof, 1,
                    "data at 0x2000 is outside the 8 KB flash"},
        HostileCase{"past_eeprom", Memory::Eeprom, ":0102000055A8\n" + kEof, 1,
                    "outside the 512-byte EEPROM"},
        HostileCase{"linear_base_moves_out", Memory::Flash,
                    ":020000040001F9\n:0100000055AA\n" + kEof, 2, "data at 0x10000 is outside"},
        HostileCase{"segment_base_moves_out", Memory::Flash,
                    ":020000020200FA\n:0100000055AA\n" + kEof, 2, "data at 0x2000 is outside"},
        HostileCase{"eeprom_data_in_flash_file", Memory::Flash,
                    ":02000004008179\n:0100000055AA\n" + kEof, 2, "eeprom write"},
        HostileCase{"unknown_type", Memory::Flash, ":00000006FA\n" + kEof, 1,
                    "record type 0x06 is not an Intel HEX type"},
        HostileCase{"extended_linear_wrong_length", Memory::Flash, ":0100000400FB\n" + kEof, 1,
                    "extended linear address record carries 2 data bytes, not 1"},
        HostileCase{"start_linear_wrong_length", Memory::Flash, ":020000050000F9\n" + kEof, 1,
                    "start address record carries 4"},
        HostileCase{"same_address_twice", Memory::Flash, ":0100100011DE\n\n:0100100022CD\n" + kEof,
                    3, "data at 0x0010 was already given on line 1"},
        HostileCase{"end_record_with_data", Memory::Flash, ":0100000011EE\n:01000001AA54\n", 2,
                    "an end-of-file record carries 0 data bytes, not 1"},
        HostileCase{"linear_address_field_not_zero", Memory::Flash,
                    ":020010040000EA\n:0100000011EE\n" + kEof, 1,
                    "has 0x0010 in its address field, not 0x0000"},
        // A mistyped digit in the first record is that record's fault, whatever follows.
        HostileCase{"letter_o_for_zero_first", Memory::Flash, ":1O00000011EE\n" + kEof, 1,
                    "'O' is not a hexadecimal digit"},
        HostileCase{"cr_only_line_ends", Memory::Flash,
                    ":0100000011EE\r:0100010022DC\r:0100020033CB\r:00000001FF\r", 3,
                    "checksum error"}));

TEST(IntelHex, ExtendedAddressesPlaceDataTheStandardWay) {
    // Segment 0x0010 makes offset 0x0005 land at 0x105; a linear base of 0 then brings
    // addresses back to their plain value; start addresses change nothing.
    const std::string text = ":020000020010EC\n"
                             ":01000500AA50\n"
                             ":020000040000FA\n"
                             ":01000700BB3D\n"
                             ":020000020000FC\n"
                             ":0400000512345678E3\n"
                             ":0400000300000000F9\n" +
                             kEof + "garbage after the end is not read\n";
    MemoryImage image(Memory::Flash);
    const DecodeResult r = formats::DecodeIntelHex(text, image);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_EQ(image.SetCount(), 2u);
    EXPECT_EQ(image.At(0x105), 0xAA);
    EXPECT_EQ(image.At(0x007), 0xBB);
}

TEST(IntelHex, LowerCaseDigitsBlankLinesAndCrLfAreRead) {
    const std::string text = "\r\n  :020010001a2ba9\r\n\r\n\t:00000001ff  \r\n";
    MemoryImage image(Memory::Flash);
    ASSERT_TRUE(formats::DecodeIntelHex(text, image).ok);
    EXPECT_EQ(image.At(0x10), 0x1A);
    EXPECT_EQ(image.At(0x11), 0x2B);
    EXPECT_EQ(image.End(), 0x12u);
}

class SRecordHostile : public testing::TestWithParam<HostileCase> {};

TEST_P(SRecordHostile, IsRefusedNamingItsLine) {
    const HostileCase& c = GetParam();
    MemoryImage image(c.memory);
    const DecodeResult r = formats::DecodeSRecord(c.text, image);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
}

const std::string kS9 = "S9030000FC\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SRecordHostile,
    testing::Values(
        HostileCase{"damaged_header", Memory::Flash, "S00600004844521C\nS1040000AA51\n" + kS9, 1,
                    "checksum error"},
        HostileCase{"bad_checksum", Memory::Flash, "S1040000AA51\nS1040001BB40\n" + kS9, 2,
                    "checksum error: the record says 0x40, its bytes need 0x3F"},
        HostileCase{"reserved_s4", Memory::Flash, "S4030000FC\n" + kS9, 1, "S4 is a reserved"},
        HostileCase{"not_a_record", Memory::Flash, "S1040000AA51\nX1040000AA51\n" + kS9, 2,
                    "not an S-record"},
        HostileCase{"count_mismatch", Memory::Flash, "S1050000AA51\n" + kS9, 1,
                    "the byte count says 5 bytes, the record carries 4"},
        HostileCase{"too_short_for_address", Memory::Flash, "S3030000FC\n" + kS9, 1,
                    "too short for its address"},
        HostileCase{"s2_past_flash", Memory::Flash, "S2050020005585\n" + kS9, 1,
                    "data at 0x2000 is outside the 8 KB flash"},
        HostileCase{"s3_far_away", Memory::Eeprom, "S306008100005523\n" + kS9, 1,
                    "outside the 512-byte EEPROM"},
        HostileCase{"wrong_record_count", Memory::Flash, "S1040000AA51\nS5030002FA\n" + kS9, 2,
                    "the record count says 2 data records, the file has 1"},
        HostileCase{"odd_digits", Memory::Flash, "S1040000AA5\n" + kS9, 1, "odd number"},
        HostileCase{"same_address_twice", Memory::Flash, "S1040000AA51\nS1040000BB40\n" + kS9, 2,
                    "already given on line 1"}));

TEST(SRecord, EveryAddressWidthAndTheCountRecordAreRead) {
    const std::string text = "S00600004844521B\n"
                             "S1040010AA41\n"
                             "S205000020BB1F\n"
                             "S30600000030CCFD\n"
                             "S5030003F9\n"
                             "S804000000FB\n";
    MemoryImage image(Memory::Flash);
    const DecodeResult r = formats::DecodeSRecord(text, image);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_EQ(image.At(0x10), 0xAA);
    EXPECT_EQ(image.At(0x20), 0xBB);
    EXPECT_EQ(image.At(0x30), 0xCC);
    EXPECT_EQ(image.SetCount(), 3u);
}

// Without its end record an S-record file is whole when its last record count covers every
// data record (srec_cat writes such files); otherwise it is read with a warning that names
// the end record its data records go with.
TEST(SRecord, AMissingEndRecordIsForgivenOnlyWhenTheCountCoversEveryRecord) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t bytes;
        unsigned line;       // of the warning; 0 for none
        const char* warning; // a part of it
    };
    const Case cases[] = {
        {"counted", "S1040000AA51\nS1040001BB3F\nS5030002FA\n", 2, 0, ""},
        {"uncounted", "S1040000AA51\nS1040001BB3F\n", 2, 2,
         "the file has no S9 end record and no record count: it may be cut short"},
        {"data_after_the_count", "S1040000AA51\nS5030001FB\nS1040001BB3F\n", 2, 3,
         "no S9 end record, and data records follow its last record count"},
        {"s2_data", "S205000010CC1E\n", 1, 1, "no S8 end record"},
        {"s3_data", "S30600000030CCFD\n", 1, 1, "no S7 end record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(Memory::Flash);
        const DecodeResult r = formats::DecodeSRecord(c.text, image);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
        EXPECT_EQ(image.SetCount(), c.bytes);
        if (c.line == 0) {
            EXPECT_TRUE(r.warnings.empty()) << r.warnings.front().text;
            continue;
        }
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0].line, c.line);
        EXPECT_NE(r.warnings[0].text.find(c.warning), std::string::npos) << r.warnings[0].text;
    }
}

// Records after the end record are not read, and the reader says so once, at the first of
// them; other text after the end is nobody's business.
TEST(EndRecord, RecordsAfterItAreLeftOutWithAWarning) {
    struct Case {
        const char* name;
        bool srecord;
        std::string text;
        std::size_t bytes;
        unsigned line;
        const char* warning;
    };
    const Case cases[] = {
        {"ihex_two_records", false, ":0100000011EE\n:00000001FF\n:0100010022DC\n\n:0100020033CB\n",
         1, 3, "2 records follow the end-of-file record on line 2 and are not read"},
        {"ihex_notes_only", false, ":0100000011EE\n:00000001FF\nnotes of the build\n", 1, 0, ""},
        {"srec_one_record", true, "S1040000AA51\nS9030000FC\nS1040001BB3F\n", 1, 3,
         "1 record follows the S9 record on line 2 and is not read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryImage image(Memory::Flash);
        const DecodeResult r = c.srecord ? formats::DecodeSRecord(c.text, image)
                                         : formats::DecodeIntelHex(c.text, image);
        ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
        EXPECT_EQ(image.SetCount(), c.bytes);
        if (c.line == 0) {
            EXPECT_TRUE(r.warnings.empty());
            continue;
        }
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0].line, c.line);
        EXPECT_EQ(r.warnings[0].text, c.warning);
    }
}

// Comment lines (';' or '#') and blank lines before and between records are skipped, and a
// line may end in LF, CR LF or a lone CR: the line numbers of faults count the same way.
TEST(TextRecords, CommentsBlankLinesAndEveryLineEndAreRead) {
    const std::string hex = "; made by hand\r\n# for the test\r\n\r\n:0100000011EE\r"
                            "  ; between the records\n:0100010022DC \t\n:00000001FF\r";
    MemoryImage image(Memory::Flash);
    const DecodeResult r = formats::DecodeIntelHex(hex, image);
    ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
    EXPECT_EQ(image.SetCount(), 2u);
    EXPECT_EQ(image.At(1), 0x22);
    EXPECT_EQ(formats::DetectFormat(Bytes(hex)), Format::IntelHex);

    const std::string srec = "# header follows\rS1040000AA51\r\r; count\rS5030001FB\rS9030000FC\r";
    MemoryImage s(Memory::Flash);
    const DecodeResult rs = formats::DecodeSRecord(srec, s);
    ASSERT_TRUE(rs.ok) << rs.line << ": " << rs.message;
    EXPECT_TRUE(rs.warnings.empty());
    EXPECT_EQ(s.At(0), 0xAA);
    EXPECT_EQ(formats::DetectFormat(Bytes(srec)), Format::SRecord);

    // Line 5 of a file with every kind of line end.
    MemoryImage bad(Memory::Flash);
    const DecodeResult b =
        formats::DecodeIntelHex("\r\n\r;x\n:0100000011EE\r:0100010022DD\n" + kEof, bad);
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(b.line, 5u);
}

TEST(RawBinary, EmptyAndOversizedFilesAreRefused) {
    MemoryImage eeprom(Memory::Eeprom);
    EXPECT_FALSE(formats::DecodeRawBinary({}, eeprom).ok);
    const std::vector<std::uint8_t> big(513, 0x11);
    const DecodeResult r = formats::DecodeRawBinary(big, eeprom);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("513 bytes, more than the 512"), std::string::npos) << r.message;
    const std::vector<std::uint8_t> full(512, 0x22);
    EXPECT_TRUE(formats::DecodeRawBinary(full, eeprom).ok);
    EXPECT_EQ(eeprom.SetCount(), 512u);
}

// ELF files: the avr-gcc layout read for both memories, and the ways a file can be wrong.
TEST(Elf, FlashIsCodePlusInitialisedDataAndEepromIsItsSection) {
    const std::vector<std::uint8_t> text{0x0C, 0x94, 0x2A, 0x00, 0x11, 0x24};
    const std::vector<std::uint8_t> data{0x48, 0x69};
    const std::vector<std::uint8_t> eeprom{0x01, 0x02, 0x03};
    const auto file = clitest::ElfBuilder::Typical(text, data, eeprom).Build();
    ASSERT_TRUE(formats::LooksLikeElf(file));
    EXPECT_EQ(formats::DetectFormat(file), Format::Elf);

    MemoryImage flash(Memory::Flash);
    const DecodeResult f = formats::DecodeElf(file, flash);
    ASSERT_TRUE(f.ok) << f.message;
    EXPECT_EQ(flash.End(), 8u);
    EXPECT_EQ(flash.At(0), 0x0C);
    EXPECT_EQ(flash.At(6), 0x48); // .data's initial values follow the code in the flash
    EXPECT_EQ(flash.At(7), 0x69);

    MemoryImage ee(Memory::Eeprom);
    const DecodeResult e = formats::DecodeElf(file, ee);
    ASSERT_TRUE(e.ok) << e.message;
    EXPECT_EQ(ee.SetCount(), 3u);
    EXPECT_EQ(ee.At(2), 0x03);
}

struct ElfCase {
    const char* name;
    Memory memory;
    clitest::ElfBuilder builder;
    const char* message;
};

void PrintTo(const ElfCase& c, std::ostream* os) {
    *os << c.name;
}

class ElfHostile : public testing::TestWithParam<ElfCase> {};

TEST_P(ElfHostile, IsRefusedWithTheReason) {
    const ElfCase& c = GetParam();
    MemoryImage image(c.memory);
    const DecodeResult r = formats::DecodeElf(c.builder.Build(), image);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
}

clitest::ElfBuilder With(std::function<void(clitest::ElfBuilder&)> change) {
    auto b = clitest::ElfBuilder::Typical({1, 2, 3, 4}, {5, 6}, {7, 8});
    change(b);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ElfHostile,
    testing::Values(ElfCase{"other_machine", Memory::Flash,
                            With([](auto& b) { b.machine = EM_ARM; }),
                            "machine 40, not for the AVR"},
                    ElfCase{"segment_past_flash", Memory::Flash,
                            With([](auto& b) { b.segments[0].paddr = 0x1FFE; }),
                            "segment 0 (0x1FFE to 0x2001) reaches outside the 8 KB flash"},
                    ElfCase{"segment_outside_file", Memory::Flash,
                            With([](auto& b) { b.segmentOffsetShift = 100000; }),
                            "segment 0 lies outside the file"},
                    ElfCase{"overlapping_segments", Memory::Flash,
                            With([](auto& b) { b.segments[1].paddr = 2; }),
                            "segment 1 gives 0x0002, which another part of the file gives too"},
                    ElfCase{"no_flash_segment", Memory::Flash, With([](auto& b) {
                                b.segments.erase(b.segments.begin(), b.segments.begin() + 2);
                            }),
                            "no loadable segment for the flash"},
                    ElfCase{"eeprom_too_large", Memory::Eeprom,
                            With([](auto& b) { b.sections.back().bytes.resize(513); }),
                            "reaches outside the 512-byte EEPROM"},
                    ElfCase{"eeprom_below_its_base", Memory::Eeprom,
                            With([](auto& b) { b.sections.back().addr = 0x800100; }),
                            "is at 0x800100, not at 0x810000"}));

// A program without EEPROM data: avr-gcc leaves out the .eeprom section, or leaves it empty.
// Such a file holds nothing for the EEPROM, which is no fault; its flash is read as always.
TEST(Elf, AProgramWithoutEepromDataGivesNoEepromBytes) {
    const auto none = With([](auto& b) { b.sections.pop_back(); }).Build();
    const auto empty = With([](auto& b) { b.sections.back().bytes.clear(); }).Build();
    for (const auto* file : {&none, &empty}) {
        MemoryImage ee(Memory::Eeprom);
        const DecodeResult r = formats::DecodeElf(*file, ee);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(ee.SetCount(), 0u);
        MemoryImage flash(Memory::Flash);
        ASSERT_TRUE(formats::DecodeElf(*file, flash).ok);
        EXPECT_EQ(flash.SetCount(), 6u);
    }
}

TEST(Elf, TruncatedAndGarbledFilesAreRefused) {
    const auto file = clitest::ElfBuilder::Typical({1, 2, 3, 4}, {5, 6}, {7, 8}).Build();
    for (std::size_t cut : {std::size_t{4}, std::size_t{20}, std::size_t{60}, file.size() - 1}) {
        const std::vector<std::uint8_t> part(file.begin(), file.begin() + cut);
        MemoryImage flash(Memory::Flash);
        MemoryImage ee(Memory::Eeprom);
        // Neither memory is read from a cut file: a section table cut off must not pass for
        // a file without EEPROM data.
        EXPECT_FALSE(formats::DecodeElf(part, flash).ok) << "cut at " << cut;
        EXPECT_FALSE(formats::DecodeElf(part, ee).ok) << "cut at " << cut;
    }
}

// Detection reads the content only: a file named .hex that holds S-records is S-records.
TEST(Detection, ContentDecidesTheFormat) {
    struct Case {
        std::string content;
        Format format;
    } cases[] = {
        {":00000001FF\n", Format::IntelHex},
        {"\r\n  :00000001FF\n", Format::IntelHex},
        {"S9030000FC\n", Format::SRecord},
        {"Sx not a record", Format::Binary},
        {std::string("\x7F"
                     "ELF\x01\x01",
                     6),
         Format::Elf},
        // A colon first is Intel HEX, to be read or refused by its first line's error.
        {std::string(":\x00\x01", 3), Format::IntelHex},
        {"\x0C\x94\x2A\x00", Format::Binary},
        // What editors and DOS tools leave around the records does not make them binary.
        {":00000001FF\r\n\x1A", Format::IntelHex},
        {"\xEF\xBB\xBF:00000001FF\n", Format::IntelHex},
        {"S9030000FC\r\n\x1A\x1A", Format::SRecord},
        {":00000001FF\n\xE9t\xE9\n", Format::IntelHex}, // a stray byte is its line's error
        {": not a record\n", Format::IntelHex},
        {"S1 not a record\n", Format::SRecord},
        {":1O00000011EE\n", Format::IntelHex},
        {":00000001FF \t\n", Format::IntelHex},
        {"; comment\n\n:00000001FF\n", Format::IntelHex},
        {"# comment\r\rS9030000FC\r", Format::SRecord},
        // Text of other kinds is no record file, whatever its first lines say.
        {"#include <avr/io.h>\nint main(void) { return 0; }\n", Format::Binary},
        {"# Blink\n\nSet up the board first.\n", Format::Binary},
        {"", Format::Binary},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formats::DetectFormat(Bytes(c.content)), c.format) << c.content;

    // A DOS file ends with Ctrl-Z: the records are read, and only they.
    MemoryImage image(Memory::Flash);
    const std::string dos = ":0100000012ED\r\n:00000001FF\r\n\x1A";
    const DecodeResult r = formats::Decode(Format::IntelHex, Bytes(dos), image);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(image.SetCount(), 1u);
    EXPECT_EQ(image.At(0), 0x12);

    EXPECT_EQ(formats::FormatForName("out.hex"), Format::IntelHex);
    EXPECT_EQ(formats::FormatForName("out"), Format::IntelHex);
    EXPECT_EQ(formats::FormatForName("dir.bin/out"), Format::IntelHex);
    EXPECT_EQ(formats::FormatForName("OUT.BIN"), Format::Binary);
    EXPECT_EQ(formats::FormatForName("a.s19"), Format::SRecord);
    EXPECT_EQ(formats::FormatForName("a.srec"), Format::SRecord);
}

// What each writer produces, each reader reads back byte for byte, gaps included.
TEST(RoundTrip, EveryWrittenFormatReadsBackTheSame) {
    std::mt19937 random(8535);
    for (Memory memory : {Memory::Flash, Memory::Eeprom}) {
        MemoryImage full(memory);
        for (std::size_t a = 0; a < full.Size(); ++a)
            full.Set(a, static_cast<std::uint8_t>(random()));
        MemoryImage gappy(memory);
        for (std::size_t a = 3; a < full.Size() - 7; a += (random() % 40 == 0) ? 19 : 1)
            gappy.Set(a, static_cast<std::uint8_t>(random()));

        for (const MemoryImage* source : {&full, &gappy}) {
            const std::string hex = formats::EncodeIntelHex(*source, source->End());
            const std::string srec = formats::EncodeSRecord(*source, source->End());
            for (const std::string* text : {&hex, &srec}) {
                MemoryImage back(memory);
                const DecodeResult r = text == &hex ? formats::DecodeIntelHex(*text, back)
                                                    : formats::DecodeSRecord(*text, back);
                ASSERT_TRUE(r.ok) << r.line << ": " << r.message;
                ASSERT_EQ(back.SetCount(), source->SetCount());
                for (std::size_t a = 0; a < source->Size(); ++a) {
                    ASSERT_EQ(back.IsSet(a), source->IsSet(a)) << a;
                    ASSERT_EQ(back.At(a), source->At(a)) << a;
                }
            }
        }
        const std::string bin = formats::EncodeRawBinary(full, full.Size());
        MemoryImage back(memory);
        ASSERT_TRUE(formats::DecodeRawBinary(Bytes(bin), back).ok);
        for (std::size_t a = 0; a < full.Size(); ++a)
            ASSERT_EQ(back.At(a), full.At(a));
    }
}

TEST(RoundTrip, IntelHexRecordsHaveSixteenBytesAndEndWithTheEndOfFileRecord) {
    MemoryImage image(Memory::Flash);
    for (std::size_t a = 0; a < 20; ++a)
        image.Set(a, static_cast<std::uint8_t>(a));
    EXPECT_EQ(formats::EncodeIntelHex(image, image.End()),
              ":10000000000102030405060708090A0B0C0D0E0F78\n"
              ":0400100010111213A6\n"
              ":00000001FF\n");
}

class ImageFiles : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tarvik-formats-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& content) {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string m_dir;
};

TEST_F(ImageFiles, MessagesNameTheFileAndTheLine) {
    const std::string path = Write("bad.rom", ":0100000011EE\n:0100010022DD\n" + kEof);
    MemoryImage image(Memory::Flash);
    const formats::FileResult r = formats::ReadImageFile(path, std::nullopt, image);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, path + ":2: checksum error: the record says 0xDD, its bytes need 0xDC");

    MemoryImage other(Memory::Flash);
    const formats::FileResult missing = formats::ReadImageFile(m_dir + "/none", {}, other);
    EXPECT_EQ(missing.message, m_dir + "/none: No such file or directory");
    const formats::FileResult folder = formats::ReadImageFile(m_dir, {}, other);
    EXPECT_EQ(folder.message, m_dir + ": not a regular file");
}

// What the name and the content make of a file: raw binary only when the name or the user
// asks for it, record files by their first record, anything else refused with what to do.
TEST_F(ImageFiles, RawBytesAreNeverAGuess) {
    const std::string ask = "; name it .bin or give --format binary to write it as raw bytes.";
    struct Case {
        const char* name;
        std::string content;
        std::optional<Format> forced;
        bool ok;
        Format format;        // when ok
        std::size_t bytes;    // when ok
        std::string message;  // when refused: after the path
        unsigned warningLine; // when ok: the line of its one warning, 0 for none
    };
    const Case cases[] = {
        {"blink.c",
         "#include <avr/io.h>\nint main(void) { for (;;) {} }\n",
         {},
         false,
         {},
         0,
         " is text but neither Intel HEX nor S-records" + ask,
         0},
        {"README.md",
         "# Blink\n\nA LED on PB0.\n",
         {},
         false,
         {},
         0,
         " is text but neither Intel HEX nor S-records" + ask,
         0},
        {"data.dat",
         std::string("\x0C\x94\x2A\x00\x00\x01", 6),
         {},
         false,
         {},
         0,
         " is neither Intel HEX, S-records nor ELF" + ask,
         0},
        {"empty.hex", "", {}, false, {}, 0, ": the file is empty", 0},
        {"blank.hex", "\n \r\n", {}, false, {}, 0, ": the file is empty", 0},
        {"typo.hex",
         ":1O00000011EE\n" + kEof,
         {},
         false,
         {},
         0,
         ":1: 'O' is not a hexadecimal digit",
         0},
        {"header.srec",
         "S0060000484452FF\nS1040000AA51\n" + kS9,
         {},
         false,
         {},
         0,
         ":1: checksum error",
         0},
        {"commented.hex",
         "; blink for the AT90S8535\n:0100000011EE\n" + kEof,
         {},
         true,
         Format::IntelHex,
         1,
         "",
         0},
        {"trailing.hex", ":0100000011EE \n:00000001FF\t\n", {}, true, Format::IntelHex, 1, "", 0},
        {"empty.eep", ":00000001FF\r\n", {}, true, Format::IntelHex, 0, "", 0},
        {"text.bin", "hello\n", {}, true, Format::Binary, 6, "", 0},
        {"TEXT.RAW", "hi", {}, true, Format::Binary, 2, "", 0},
        {"forced", "hello", Format::Binary, true, Format::Binary, 5, "", 0},
        {"cut.srec", "S1040000AA51\n", {}, true, Format::SRecord, 1, "", 1},
        {"after.hex", kEof + ":0100000011EE\n", {}, true, Format::IntelHex, 0, "", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.content);
        MemoryImage image(Memory::Flash);
        const formats::FileResult r = formats::ReadImageFile(path, c.forced, image);
        ASSERT_EQ(r.ok, c.ok) << r.message;
        if (!c.ok) {
            EXPECT_EQ(r.message.substr(0, path.size()), path);
            EXPECT_EQ(r.message.find(c.message, path.size()), path.size()) << r.message;
            EXPECT_EQ(image.SetCount(), 0u);
            continue;
        }
        EXPECT_EQ(r.format, c.format);
        EXPECT_EQ(image.SetCount(), c.bytes);
        ASSERT_EQ(r.warnings.size(), c.warningLine == 0 ? 0u : 1u);
        if (c.warningLine != 0) {
            EXPECT_EQ(r.warnings[0].rfind(path + ":" + std::to_string(c.warningLine) + ": ", 0), 0u)
                << r.warnings[0];
        }
    }
}

TEST_F(ImageFiles, AForcedFormatOverridesTheContent) {
    // Text that looks like Intel HEX read as the raw bytes the user says it is.
    const std::string path = Write("looks.hex", kEof);
    MemoryImage image(Memory::Eeprom);
    const formats::FileResult r = formats::ReadImageFile(path, Format::Binary, image);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(image.SetCount(), kEof.size());
    EXPECT_EQ(image.At(0), ':');
}

TEST_F(ImageFiles, AWriteThatFailsLeavesWhatWasThereAndNoTemporaryFile) {
    // A folder in the way cannot be replaced by a file, not even by root.
    const std::string path = m_dir + "/out.hex";
    std::filesystem::create_directory(path);
    Write("out.hex/inside", "kept");
    MemoryImage image(Memory::Flash);
    image.Set(0, 1);
    const formats::FileResult r = formats::WriteImageFile(path, image, 1, Format::IntelHex);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind(path + ": ", 0), 0u) << r.message;
    EXPECT_TRUE(std::filesystem::exists(path + "/inside"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir))
        ++entries;
    EXPECT_EQ(entries, 1u); // only the folder: the temporary file is gone
}

// A FIFO or a device named as the file is written into, never replaced: the node stays what
// it was (replacing /dev/null with a file would break the machine), and what goes through a
// FIFO is the whole file, as `read /dev/stdout | ...` expects. Shown on a FIFO of the test's
// own, so that a fault can damage nothing outside it.
TEST_F(ImageFiles, AFifoOrADeviceIsWrittenIntoAndStaysWhatItWas) {
    MemoryImage image(Memory::Flash);
    image.Set(0, 0x12);
    image.Set(1, 0x34);
    const std::string fifo = m_dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open for reading first, without waiting for a writer; the text fits the pipe's buffer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const formats::FileResult piped = formats::WriteImageFile(fifo, image, 2, Format::IntelHex);
    EXPECT_TRUE(piped.ok) << piped.message;
    std::string received(4096, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    received.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    EXPECT_EQ(received, formats::EncodeIntelHex(image, 2));
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir))
        ++entries;
    EXPECT_EQ(entries, 1u); // the FIFO, and no temporary file beside it

    // Nobody reading: refused at once with the system's reason, never waited for.
    const formats::FileResult unread = formats::WriteImageFile(fifo, image, 2, Format::IntelHex);
    EXPECT_FALSE(unread.ok);
    EXPECT_EQ(unread.message, fifo + ": " + std::strerror(ENXIO));
}

// Where a read of the chip is to go is tried before the chip is read: a file is created in
// its folder and removed again, a FIFO is taken as it is (an open and close would end its
// reader's input), and the trial leaves nothing behind.
TEST_F(ImageFiles, TheDestinationIsTriedBeforeTheChipIsRead) {
    const std::string kept = Write("kept.hex", "old");
    std::filesystem::create_directory(m_dir + "/folder");
    const std::string fifo = m_dir + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string message; // empty: accepted
    };
    const Case cases[] = {
        {m_dir + "/new.hex", ""},
        {kept, ""},
        {fifo, ""},
        {m_dir + "/no/x.hex", m_dir + "/no/x.hex: the folder " + m_dir + "/no does not exist"},
        {m_dir + "/folder", m_dir + "/folder: " + std::strerror(EISDIR)},
        {kept + "/x.hex", kept + "/x.hex: " + std::strerror(ENOTDIR)},
    };
    for (const Case& c : cases) {
        const formats::FileResult r = formats::CheckImageDestination(c.path);
        EXPECT_EQ(r.ok, c.message.empty()) << c.path;
        EXPECT_EQ(r.message, c.message);
    }
    std::ifstream in(kept);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir))
        ++entries;
    EXPECT_EQ(entries, 3u); // kept.hex, the folder and the FIFO: no trial file is left
}

TEST_F(ImageFiles, WrittenFilesTakeTheFormatTheyAreGiven) {
    MemoryImage image(Memory::Flash);
    image.Set(0, 0x12);
    image.Set(1, 0x34);
    for (Format format : {Format::IntelHex, Format::SRecord, Format::Binary}) {
        const std::string path = m_dir + "/image";
        ASSERT_TRUE(formats::WriteImageFile(path, image, 2, format).ok);
        // Raw bytes carry no mark of their format: they are read back as the user says.
        const std::optional<Format> told =
            format == Format::Binary ? std::optional(format) : std::nullopt;
        MemoryImage back(Memory::Flash);
        const formats::FileResult r = formats::ReadImageFile(path, told, back);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.format, format);
        EXPECT_EQ(back.At(1), 0x34);
    }
    EXPECT_FALSE(formats::WriteImageFile(m_dir + "/x.elf", image, 2, Format::Elf).ok);
}

} // namespace
