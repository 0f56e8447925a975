// The simulated chip's state kept in an Intel HEX file and its side file.
#include "sim/ChipStateFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Status = sim::ChipStateResult::Status;

class ChipStateFileTest : public ::testing::Test {
protected:
    std::string PathOf(const std::string& name) const { return (m_dir / name).string(); }
    static void WriteText(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // A chip whose every part differs from an erased one.
    static sim::ChipContents Used() {
        sim::ChipContents c;
        for (std::size_t b = 0; b < sim::kFlashBytes; b += 3)
            c.flash[b] = static_cast<std::uint8_t>(b);
        c.flash[sim::kFlashBytes - 1] = 0x00;
        for (std::size_t a = 0; a < sim::kEepromBytes; ++a)
            c.eeprom[a] = static_cast<std::uint8_t>(0xFF - a);
        c.lockBit1Programmed = true;
        c.fstrtProgrammed = true;
        return c;
    }

    tarvik::test::TemporaryFolder m_folder{"tarvik-chip"};
    fs::path m_dir = m_folder.Path();
};

TEST_F(ChipStateFileTest, SavedStateLoadsBackUnchanged) {
    for (const sim::ChipContents& saved : {Used(), sim::ChipContents{}, [] {
                                               sim::ChipContents c = Used();
                                               c.lockBit2Programmed = true;
                                               c.lockBit1Programmed = false;
                                               return c;
                                           }()}) {
        const std::string path = PathOf("state/chip.hex"); // the folder is created
        ASSERT_TRUE(SaveChipState(path, saved).Ok());
        sim::ChipContents loaded;
        loaded.flash.fill(0x00);
        const sim::ChipStateResult result = LoadChipState(path, loaded);
        EXPECT_EQ(result.status, Status::Loaded) << result.message;
        EXPECT_EQ(loaded, saved);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

TEST_F(ChipStateFileTest, FilesAreIntelHexAndAReadableSideFile) {
    sim::ChipContents contents;
    contents.flash[0x10] = 0x12;
    contents.lockBit1Programmed = true;
    contents.lockBit2Programmed = true;
    contents.eeprom[1] = 0xA5;
    const std::string path = PathOf("chip.hex");
    ASSERT_TRUE(SaveChipState(path, contents).Ok());
    EXPECT_EQ(ReadText(path), ":1000100012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFDD\r\n:00000001FF\r\n");
    const std::string side = ReadText(path + ".state");
    EXPECT_NE(side.find("\nlock=LB1,LB2\n"), std::string::npos);
    EXPECT_NE(side.find("\nfstrt=unprogrammed\n"), std::string::npos);
    EXPECT_NE(side.find("\neeprom=FFA5FFFF"), std::string::npos);
}

TEST_F(ChipStateFileTest, MissingFilesStandForErasedParts) {
    sim::ChipContents contents = Used();
    sim::ChipStateResult result = LoadChipState(PathOf("none.hex"), contents);
    EXPECT_EQ(result.status, Status::Fresh);
    EXPECT_TRUE(result.Ok());
    EXPECT_EQ(contents, sim::ChipContents{});

    // Only the side file: the flash is erased, the rest comes from the file.
    const std::string path = PathOf("side-only.hex");
    WriteText(path + ".state", "lock=LB1\n");
    contents = Used();
    result = LoadChipState(path, contents);
    EXPECT_EQ(result.status, Status::Loaded);
    sim::ChipContents expected;
    expected.lockBit1Programmed = true;
    EXPECT_EQ(contents, expected);
}

TEST_F(ChipStateFileTest, MalformedFilesAreReportedAndChangeNothing) {
    struct Case {
        const char* hex;
        const char* side;
        const char* message; // the end of the message
    };
    for (const Case& c : {
             Case{":0100000011EF\r\n:00000001FF\r\n", nullptr, "chip.hex:1: checksum error"},
             Case{":0100000011EE\r\n", nullptr, "chip.hex:1: no end record"},
             Case{"\x7f"
                  "ELF\x01\x01",
                  nullptr, "chip.hex:1: not a record"},
             Case{":00000001FF\r\n", "lock=LB3\n", "chip.hex.state:1: unknown lock bit 'LB3'"},
             Case{":00000001FF\r\n", "# note\nspeed=fast\n",
                  "chip.hex.state:2: unknown setting 'speed'"},
             Case{":00000001FF\r\n", "eeprom=FF\n",
                  "chip.hex.state:1: eeprom must hold 1024 hex digits"},
             Case{":00000001FF\r\n", "fstrt\n", "chip.hex.state:1: expected key=value"},
         }) {
        SCOPED_TRACE(c.message);
        const std::string path = PathOf("chip.hex");
        WriteText(path, c.hex);
        fs::remove(path + ".state");
        if (c.side != nullptr)
            WriteText(path + ".state", c.side);
        sim::ChipContents contents = Used();
        const sim::ChipStateResult result = LoadChipState(path, contents);
        EXPECT_EQ(result.status, Status::Malformed);
        EXPECT_FALSE(result.Ok());
        EXPECT_TRUE(result.message.ends_with(c.message)) << result.message;
        EXPECT_EQ(contents, Used());
    }
}

TEST_F(ChipStateFileTest, AFolderInPlaceOfTheFileIsAnError) {
    const std::string path = PathOf("folder.hex");
    fs::create_directories(path);
    sim::ChipContents contents = Used();
    EXPECT_EQ(LoadChipState(path, contents).status, Status::Malformed);
    EXPECT_EQ(contents, Used());
    EXPECT_EQ(SaveChipState(path, contents).status, Status::IoError);
}

} // namespace
