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
                    3, "data at 0x0010 was already given on line 1"}));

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
        HostileCase{"empty", Memory::Flash, "", 0, "no S7, S8 or S9"},
        HostileCase{"no_termination", Memory::Flash, "S1040000AA51\n", 1, "no S7, S8 or S9"},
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
                    ElfCase{"no_eeprom_section", Memory::Eeprom,
                            With([](auto& b) { b.sections.pop_back(); }), "no .eeprom section"},
                    ElfCase{"eeprom_too_large", Memory::Eeprom,
                            With([](auto& b) { b.sections.back().bytes.resize(513); }),
                            "reaches outside the 512-byte EEPROM"},
                    ElfCase{"eeprom_below_its_base", Memory::Eeprom,
                            With([](auto& b) { b.sections.back().addr = 0x800100; }),
                            "is at 0x800100, not at 0x810000"}));

TEST(Elf, TruncatedAndGarbledFilesAreRefused) {
    const auto file = clitest::ElfBuilder::Typical({1, 2, 3, 4}, {5, 6}, {7, 8}).Build();
    for (std::size_t cut : {std::size_t{4}, std::size_t{20}, std::size_t{60}, file.size() - 1}) {
        const std::vector<std::uint8_t> part(file.begin(), file.begin() + cut);
        MemoryImage flash(Memory::Flash);
        MemoryImage ee(Memory::Eeprom);
        EXPECT_FALSE(formats::DecodeElf(part, flash).ok && formats::DecodeElf(part, ee).ok)
            << "cut at " << cut;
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
        {std::string(":\x00\x01", 3), Format::Binary}, // not text: a binary that starts with ':'
        {"\x0C\x94\x2A\x00", Format::Binary},
        // What editors and DOS tools leave around the records does not make them binary.
        {":00000001FF\r\n\x1A", Format::IntelHex},
        {"\xEF\xBB\xBF:00000001FF\n", Format::IntelHex},
        {"S9030000FC\r\n\x1A\x1A", Format::SRecord},
        {":00000001FF\n\xE9t\xE9\n", Format::IntelHex}, // a stray byte is its line's error
        {": not a record\n", Format::Binary},
        {"S1 not a record\n", Format::Binary},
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

TEST_F(ImageFiles, AFileWithoutDataForTheMemoryIsRefused) {
    const std::string path = Write("empty.hex", kEof);
    MemoryImage image(Memory::Flash);
    const formats::FileResult r = formats::ReadImageFile(path, std::nullopt, image);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("holds no data"), std::string::npos) << r.message;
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

TEST_F(ImageFiles, WrittenFilesTakeTheFormatTheyAreGiven) {
    MemoryImage image(Memory::Flash);
    image.Set(0, 0x12);
    image.Set(1, 0x34);
    for (Format format : {Format::IntelHex, Format::SRecord, Format::Binary}) {
        const std::string path = m_dir + "/image";
        ASSERT_TRUE(formats::WriteImageFile(path, image, 2, format).ok);
        MemoryImage back(Memory::Flash);
        const formats::FileResult r = formats::ReadImageFile(path, std::nullopt, back);
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.format, format);
        EXPECT_EQ(back.At(1), 0x34);
    }
    EXPECT_FALSE(formats::WriteImageFile(m_dir + "/x.elf", image, 2, Format::Elf).ok);
}

} // namespace
