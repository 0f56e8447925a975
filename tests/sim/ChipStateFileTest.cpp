// The simulated chip's state: one state file holding everything, and the flash as Intel HEX.
#include "sim/ChipStateFile.h"
#include "tests/support/TemporaryFolder.h"

#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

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
        // The AT90S8535's memories: 8 KB of flash, 512 bytes of EEPROM.
        for (std::size_t b = 0; b < 8192; b += 3)
            c.flash[b] = static_cast<std::uint8_t>(b);
        c.flash[8191] = 0x00;
        for (std::size_t a = 0; a < 512; ++a)
            c.eeprom[a] = static_cast<std::uint8_t>(0xFF - a);
        c.lockBit1Programmed = true;
        c.fstrtProgrammed = true;
        return c;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    tarvik::test::TemporaryFolder m_folder{"tarvik-chip"};
    fs::path m_dir = m_folder.Path();
};

const sim::StateFileWriter kAtomic = platform::ReplaceFileAtomically;

sim::ChipStateResult Save(const std::string& path, const sim::ChipContents& contents) {
    return SaveChipState(path, contents, kAtomic);
}

TEST_F(ChipStateFileTest, SavedStateLoadsBackUnchanged) {
    for (const sim::ChipContents& saved : {Used(), sim::ChipContents{}, [] {
                                               sim::ChipContents c = Used();
                                               c.lockBit2Programmed = true;
                                               c.lockBit1Programmed = false;
                                               return c;
                                           }()}) {
        const std::string path = PathOf("state/chip.hex"); // the folder is created
        ASSERT_TRUE(Save(path, saved).Ok());
        sim::ChipContents loaded;
        loaded.flash.fill(0x00);
        const sim::ChipStateResult result = LoadChipState(path, loaded);
        EXPECT_EQ(result.status, Status::Loaded) << result.message;
        EXPECT_EQ(loaded, saved);
        std::vector<std::string> inFolder;
        for (const auto& entry : fs::directory_iterator(m_dir / "state"))
            inFolder.push_back(entry.path().filename().string());
        std::sort(inFolder.begin(), inFolder.end());
        EXPECT_EQ(inFolder, (std::vector<std::string>{"chip.hex", "chip.hex.state"}))
            << "no temporary file is left behind";
    }
}

// The state names its part and the fuse byte; a file that names neither leaves what the
// caller gave (a session passes its own part and the part's fuses at power-up).
TEST_F(ChipStateFileTest, ThePartAndTheFuseByteAreKeptAndDefaultToTheCallers) {
    sim::ChipContents saved = Used();
    saved.part = "AT90S4433";
    saved.fuseByte = 0xC2;
    // The AT90S4433's memories are 4 KB of flash and 256 bytes of EEPROM: the state holds
    // those, and the rest of the arrays stays erased.
    std::fill(saved.flash.begin() + 4096, saved.flash.end(), 0xFF);
    std::fill(saved.eeprom.begin() + 256, saved.eeprom.end(), 0xFF);
    const std::string path = PathOf("chip.hex");
    ASSERT_TRUE(Save(path, saved).Ok());
    const std::string text = ReadText(sim::ChipStateSideFile(path));
    EXPECT_NE(text.find("# AT90S4433: "), std::string::npos);
    EXPECT_NE(text.find("\npart=AT90S4433\n"), std::string::npos);
    EXPECT_NE(text.find("\nfuses=C2\n"), std::string::npos);
    sim::ChipContents loaded;
    ASSERT_TRUE(LoadChipState(path, loaded).Ok());
    EXPECT_EQ(loaded, saved);

    // An older state without either line.
    WriteText(sim::ChipStateSideFile(path), "lock=LB1\nfstrt=unprogrammed\n");
    sim::ChipContents given;
    given.part = "ATtiny12";
    given.fuseByte = 0xD2;
    ASSERT_TRUE(LoadChipState(path, given).Ok());
    EXPECT_EQ(given.part, "ATtiny12");
    EXPECT_EQ(given.fuseByte, 0xD2);
    EXPECT_TRUE(given.lockBit1Programmed);

    WriteText(sim::ChipStateSideFile(path), "part=\n");
    EXPECT_EQ(LoadChipState(path, given).status, Status::Malformed);
    WriteText(sim::ChipStateSideFile(path), "fuses=XYZ\n");
    EXPECT_EQ(LoadChipState(path, given).status, Status::Malformed);
}

TEST_F(ChipStateFileTest, FilesAreIntelHexAndAReadableSideFile) {
    sim::ChipContents contents;
    contents.flash[0x10] = 0x12;
    contents.lockBit1Programmed = true;
    contents.lockBit2Programmed = true;
    contents.eeprom[1] = 0xA5;
    const std::string path = PathOf("chip.hex");
    ASSERT_TRUE(Save(path, contents).Ok());
    EXPECT_EQ(ReadText(path), ":1000100012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFDD\r\n:00000001FF\r\n");
    const std::string side = ReadText(path + ".state");
    EXPECT_NE(side.find("\nlock=LB1,LB2\n"), std::string::npos);
    EXPECT_NE(side.find("\nfstrt=unprogrammed\n"), std::string::npos);
    EXPECT_NE(side.find("\neeprom=FFA5FFFF"), std::string::npos);
    EXPECT_TRUE(side.ends_with("\nflash=intel-hex\n"
                               ":1000100012FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFDD\r\n:00000001FF\r\n"))
        << side;
}

TEST_F(ChipStateFileTest, ThePairOfFilesEarlierVersionsWroteIsStillRead) {
    const std::string path = PathOf("chip.hex");
    WriteText(path, ":0100100012DD\r\n:00000001FF\r\n");
    WriteText(path + ".state", "# AT90S8535: lock bits, fuse and EEPROM beside the flash file\n"
                               "lock=LB2\nfstrt=programmed\neeprom=" +
                                   std::string(1020, 'F') + "0A0B\n");
    sim::ChipContents loaded;
    const sim::ChipStateResult result = LoadChipState(path, loaded);
    EXPECT_EQ(result.status, Status::Loaded) << result.message;
    sim::ChipContents expected;
    expected.flash[0x10] = 0x12;
    expected.lockBit2Programmed = true;
    expected.fstrtProgrammed = true;
    expected.eeprom[510] = 0x0A;
    expected.eeprom[511] = 0x0B;
    EXPECT_EQ(loaded, expected);
}

// A save cut short after either of its two writes leaves a chip that existed: the old one
// whole or the new one whole, never the new flash beside the old lock bits.
TEST_F(ChipStateFileTest, ASaveStoppedBetweenItsWritesLoadsAsTheOldChipOrTheNew) {
    sim::ChipContents old;
    old.flash[0] = 0x11;
    old.eeprom[0] = 0x22;
    sim::ChipContents next = Used();
    for (int stopAt : {1, 2}) {
        SCOPED_TRACE("writes done before the stop: " + std::to_string(stopAt - 1));
        const std::string path = PathOf("chip.hex");
        fs::remove(path);
        fs::remove(path + ".state");
        // The state as earlier versions left it: a pair of files.
        WriteText(path, ":0100000011EE\r\n:00000001FF\r\n");
        WriteText(path + ".state",
                  "lock=\nfstrt=unprogrammed\neeprom=22" + std::string(1022, 'F') + "\n");
        int writes = 0;
        const sim::StateFileWriter stopping = [&](const std::string& file,
                                                  const std::string& content) {
            if (++writes == stopAt)
                return std::string("No space left on device");
            return kAtomic(file, content);
        };
        const sim::ChipStateResult saved = SaveChipState(path, next, stopping);
        EXPECT_EQ(saved.status, Status::IoError);
        EXPECT_NE(saved.message.find("No space left on device"), std::string::npos);
        sim::ChipContents loaded;
        ASSERT_TRUE(LoadChipState(path, loaded).Ok());
        EXPECT_EQ(loaded, stopAt == 1 ? old : next);
        EXPECT_EQ(Names(), (std::vector<std::string>{"chip.hex", "chip.hex.state"}));
    }
}

// Links planted at the names a careless save would write through: the fixed names beside
// the files, and the names the save will try first. Every linked file stays as it was.
TEST_F(ChipStateFileTest, ASaveNeverWritesThroughAPlantedLink) {
    const std::string path = PathOf("chip.hex");
    fs::create_directories(m_dir / "elsewhere");
    std::vector<std::string> planted;
    for (const char* name :
         {"chip.hex.tmp", "chip.hex.state.tmp", ".chip.hex.n1.tmp", ".chip.hex.state.n1.tmp",
          ".chip.hex.n2.tmp", ".chip.hex.state.n2.tmp"}) {
        const fs::path victim = m_dir / "elsewhere" / name;
        WriteText(victim.string(), "precious");
        fs::create_symlink(victim, m_dir / name);
        planted.emplace_back(name);
    }
    int next = 0;
    platform::SetTemporaryNameSource([&] { return "n" + std::to_string(++next % 3); });
    const sim::ChipStateResult saved = Save(path, Used());
    platform::SetTemporaryNameSource({});
    EXPECT_TRUE(saved.Ok()) << saved.message;
    for (const std::string& name : planted) {
        EXPECT_EQ(ReadText((m_dir / "elsewhere" / name).string()), "precious") << name;
        EXPECT_TRUE(fs::is_symlink(m_dir / name)) << name;
    }
    sim::ChipContents loaded;
    ASSERT_TRUE(LoadChipState(path, loaded).Ok());
    EXPECT_EQ(loaded, Used());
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
    EXPECT_EQ(Save(path, contents).status, Status::IoError);
}

} // namespace
