// The window menu's Read Chip to File and Chip Information, chosen from the menu that a
// right-click on the window opens, on the simulated PC: what reaches the file, what the
// boxes say, and what the chip sees.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/app/ModalDriver.h"

#include "formats/ImageFile.h"
#include "formats/IntelHex.h"
#include "platform/ui/FileDialog.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QContextMenuEvent>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

constexpr char kReadEntry[] = "&Read Chip to File...";
constexpr char kInformationEntry[] = "Chip &Information...";
constexpr char kLockedText[] = "The chip is in lock mode 3: its flash cannot be read.\n\nErase "
                               "unlocks the chip (and clears the flash and the EEPROM).";
constexpr char kNoDevicePrefix[] = "No device answers.";
const std::vector<DWORD> kResetWaits = {200, 200, 200, 200};

class ChipMenuTest : public DeviceOpsFixture {
protected:
    // Right-clicks the window and chooses entry from its menu, as a user does.
    void Choose(const std::string& entry) {
        Dialog();
        {
            tarvik::test::PopupChooser chooser(entry);
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    Dialog().mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&Dialog(), &click);
            m_menus = chooser.Menus();
        }
        RecordModals();
        ASSERT_EQ(m_menus.size(), 1u);
    }

    // The chip's flash: bytes from the list at 0, 1, ..., the rest erased.
    void PutOnChip(const std::vector<BYTE>& bytes, bool lock1 = false, bool lock2 = false,
                   bool fstrt = false) {
        sim::ChipContents contents;
        std::copy(bytes.begin(), bytes.end(), contents.flash.begin());
        contents.lockBit1Programmed = lock1;
        contents.lockBit2Programmed = lock2;
        contents.fstrtProgrammed = fstrt;
        Chip().Memory().SetContents(contents);
        Chip().ClearCounters();
        m_clock->ClearSleeps();
        m_captions.clear();
        m_boxes.Clear();
    }

    static std::string ReadText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::vector<std::string> FolderNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    tarvik::test::TemporaryFolder m_folder{"tarvik-chip-menu"};
    platform::ui::ScriptedFileDialogPresenter m_files;
    std::vector<std::vector<std::string>> m_menus;
};

// A program with 0xFF inside it and an erased rest: the file keeps every byte up to the
// program's last one, 0xFF inside included, and leaves the erased rest out.
TEST_F(ChipMenuTest, ReadChipToFileWritesTheProgramWithoutTheErasedRest) {
    std::vector<BYTE> program;
    for (DWORD b = 0; b < 300; ++b)
        program.push_back(b % 50 == 7 ? 0xFF : PatternByte(b));
    program.back() = 0x5A;
    PutOnChip(program);
    const std::string path = m_folder / "chip.rom";
    m_files.Choose(path);
    Choose(kReadEntry);

    ASSERT_EQ(m_files.Requests().size(), 1u);
    EXPECT_TRUE(m_files.Requests()[0].save);
    EXPECT_EQ(m_files.Requests()[0].filter,
              "Hex File (*.rom);;Intel HEX (*.hex *.ihx *.ihex);;All files (*)");
    EXPECT_EQ(m_files.Requests()[0].owner, &Dialog());
    EXPECT_TRUE(Boxes().empty());

    formats::MemoryImage image(formats::Memory::Flash);
    ASSERT_TRUE(formats::DecodeIntelHex(ReadText(path), image).ok);
    EXPECT_EQ(image.End(), program.size());
    EXPECT_EQ(image.SetCount(), program.size());
    for (DWORD b = 0; b < program.size(); ++b)
        ASSERT_EQ(image.At(b), program[b]) << "byte " << b;

    // One run on the window's timing: the reset's waits and no other, Programming Enable,
    // the identity's four instructions, then every byte of the flash; the chip released.
    EXPECT_EQ(m_clock->Sleeps(), kResetWaits);
    EXPECT_EQ(Chip().Counters().instructions, 1u + 4u + 8192u);
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_EQ(Captions().front(), "Read Flash");
    const std::vector<std::string> percents = PercentCaptions("Read Flash ");
    ASSERT_EQ(percents.size(), 100u);
    EXPECT_EQ(percents.front(), "Read Flash 0%");
    EXPECT_EQ(percents[50], "Read Flash 50%");
    EXPECT_EQ(percents.back(), "Read Flash 99%");
    EXPECT_EQ(Captions().back(), "Read Flash Ok");
    EXPECT_EQ(BarPos(), 8192);
    EXPECT_EQ(Dialog().m_bImageLoaded, FALSE) << "the read is no load";
}

// The name chooses the format as it does for tarvik-cli; an erased chip gives a file with
// no data at all, and a full one every byte.
TEST_F(ChipMenuTest, TheNameChoosesTheFormatAndTheFlashDecidesTheLength) {
    struct Case {
        const char* name;
        std::vector<BYTE> flash;
        formats::Format format;
        std::size_t end;
    };
    const std::vector<BYTE> full(8192, 0x00);
    const Case cases[] = {
        {"chip.hex", {0x12, 0x34}, formats::Format::IntelHex, 2},
        {"chip", {0x12, 0x34, 0x56}, formats::Format::IntelHex, 3},
        {"chip.bin", {0x12, 0x34, 0x56}, formats::Format::Binary, 3},
        {"chip.srec", {0x12}, formats::Format::SRecord, 1},
        {"erased.rom", {}, formats::Format::IntelHex, 0},
        {"full.rom", full, formats::Format::IntelHex, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutOnChip(c.flash);
        const std::string path = m_folder / c.name;
        m_files.Choose(path);
        Choose(kReadEntry);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Caption(), "Read Flash Ok");
        const std::string text = ReadText(path);
        const std::vector<std::uint8_t> content(text.begin(), text.end());
        EXPECT_EQ(formats::DetectFormat(content), c.format);
        formats::MemoryImage image(formats::Memory::Flash);
        ASSERT_TRUE(formats::Decode(c.format, content, image).ok);
        EXPECT_EQ(image.End(), c.end);
        for (std::size_t b = 0; b < c.end; ++b)
            ASSERT_EQ(image.At(b), c.flash[b]) << "byte " << b;
    }
}

// Lock 1 Bit forbids programming, not reading: such a chip is read like any other.
TEST_F(ChipMenuTest, AChipInLockModeTwoIsReadInFull) {
    PutOnChip({0x12, 0x34, 0x56}, true, false);
    const std::string path = m_folder / "mode2.rom";
    m_files.Choose(path);
    Choose(kReadEntry);
    EXPECT_TRUE(Boxes().empty());
    formats::MemoryImage image(formats::Memory::Flash);
    ASSERT_TRUE(formats::DecodeIntelHex(ReadText(path), image).ok);
    EXPECT_EQ(image.End(), 3u);
    EXPECT_EQ(image.At(2), 0x56);
    EXPECT_TRUE(Chip().Memory().ProgrammingLocked()) << "the read leaves the lock alone";
}

TEST_F(ChipMenuTest, CancellingTheDialogWritesNothingAndSendsNothing) {
    PutOnChip({0x12, 0x34});
    const std::string before = Caption();
    m_files.Cancel();
    Choose(kReadEntry);
    EXPECT_EQ(m_files.Requests().size(), 1u);
    EXPECT_TRUE(FolderNames().empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(Caption(), before);
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
    EXPECT_TRUE(m_clock->Sleeps().empty());
}

// The file is replaced whole or not at all: a failed write names the file and the reason,
// and leaves nothing behind, not even the temporary file it was being written to.
TEST_F(ChipMenuTest, AFileThatCannotBeWrittenGivesABoxAndLeavesNoPartialFile) {
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
        std::vector<std::string> left; // the folder afterwards
    };
    std::filesystem::create_directory(m_folder.Path() / "taken.rom");
    const Case cases[] = {
        {"a folder that does not exist",
         m_folder / "missing/chip.rom",
         "No such file or directory",
         {"taken.rom"}},
        {"a folder of that name", m_folder / "taken.rom", "Is a directory", {"taken.rom"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutOnChip({0x12, 0x34});
        m_files.Choose(c.path);
        Choose(kReadEntry);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], "The flash was read, but the file could not be written.\n\n" +
                                  c.path + ": " + c.reason);
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONEXCLAMATION);
        EXPECT_EQ(FolderNames(), c.left);
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path() / "taken.rom"));
        EXPECT_NE(Caption(), "Read Flash Ok");
        EXPECT_TRUE(m_adapter.Reset()) << "the chip is released before the box";
    }
}

// A chip that cannot be read, or none at all, gives its box and no file; the chip is left
// running either way. With no port chosen the first-run notice comes, and nothing is sent.
TEST_F(ChipMenuTest, ALockedChipNoChipOrNoPortGiveTheirBoxAndNoFile) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string box; // the start of the only box, or empty for none
        std::vector<std::string> modals;
    };
    const Case cases[] = {
        {"lock mode 3",
         [&] {
             PutOnChip({0x12, 0x34}, true, true);
         },
         kLockedText,
         {}},
        {"no chip", [&] { m_adapter.SetChipPresent(false); }, kNoDevicePrefix, {}},
        {"no port chosen",
         [&] {
             m_config.WriteProfile("");
             m_dialog.reset();
             Dialog();
             m_modals.clear();
         },
         "",
         {"First Run TARVIK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        m_boxes.Clear();
        m_captions.clear();
        m_modals.clear();
        const std::string path = m_folder / "chip.rom";
        m_files.Choose(path);
        Choose(kReadEntry);
        if (c.box.empty()) {
            EXPECT_TRUE(Boxes().empty());
        } else {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].rfind(c.box, 0), 0u) << Boxes()[0];
        }
        EXPECT_EQ(m_modals, c.modals);
        EXPECT_FALSE(std::filesystem::exists(path));
        for (const std::string& caption : Captions())
            EXPECT_EQ(caption.find("Ok"), std::string::npos) << caption;
        EXPECT_TRUE(m_adapter.Reset());
    }
}

// The box's advice holds: once Erase has unlocked the chip, it is read in full.
TEST_F(ChipMenuTest, ALockedChipReadsAgainOnceErased) {
    PutOnChip({0x12, 0x34}, true, true);
    m_files.Choose(m_folder / "locked.rom");
    Choose(kReadEntry);
    ASSERT_EQ(Boxes(), std::vector<std::string>{kLockedText});
    Dialog().OnButtonErase();
    m_boxes.Clear();
    m_files.Choose(m_folder / "erased.rom");
    Choose(kReadEntry);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Caption(), "Read Flash Ok");
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"erased.rom"});
}

TEST_F(ChipMenuTest, ChipInformationShowsSignatureLockModeAndFuse) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 3> signature;
        bool lock1, lock2, fstrt;
        std::string text;
    };
    const Case cases[] = {
        {"a healthy chip",
         {0x1E, 0x93, 0x03},
         false,
         false,
         false,
         "Signature: 1E 93 03 (Atmel, 8 KB flash, AT90S8535)\nLock mode: 1 (no lock)\n"
         "FSTRT: unprogrammed (long start-up time)"},
        {"another part",
         {0x1E, 0x93, 0x01},
         false,
         false,
         true,
         "Signature: 1E 93 01 (Atmel, 8 KB flash, AT90S8515)\nLock mode: 1 (no "
         "lock)\nFSTRT: programmed (short start-up time)"},
        {"lock mode 2",
         {0x1E, 0x93, 0x03},
         true,
         false,
         false,
         "Signature: 1E 93 03 (Atmel, 8 KB flash, AT90S8535)\nLock mode: 2 (further programming "
         "disabled)\nFSTRT: unprogrammed (long start-up time)"},
        {"lock mode 3",
         {0x1E, 0x93, 0x03},
         true,
         true,
         true,
         "Signature: unreadable (the chip is in lock mode 3)\nLock mode: 3 (programming and "
         "reading disabled)\nFSTRT: programmed (short start-up time)\n\nErase unlocks the chip "
         "(and clears the flash and the EEPROM)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chip().SetSignature(c.signature);
        PutOnChip({0x12, 0x34}, c.lock1, c.lock2, c.fstrt);
        const sim::ChipContents before = Chip().Contents();
        Choose(kInformationEntry);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], c.text);
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONINFORMATION);
        EXPECT_EQ(Captions(),
                  (std::vector<std::string>{"Chip Information", "Chip Information Ok"}));
        EXPECT_EQ(BarPos(), 1);
        EXPECT_EQ(m_clock->Sleeps(), kResetWaits);
        EXPECT_EQ(Chip().Counters().instructions, 1u + 4u);
        EXPECT_TRUE(Chip().Contents() == before) << "a read changes nothing";
        EXPECT_TRUE(m_adapter.Reset());
        EXPECT_TRUE(m_files.Requests().empty());
    }
}

TEST_F(ChipMenuTest, ChipInformationWithoutAChipSaysNoDeviceAnswers) {
    m_adapter.SetChipPresent(false);
    Choose(kInformationEntry);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind(kNoDevicePrefix, 0), 0u);
    EXPECT_EQ(Caption(), "Chip Information");
    EXPECT_TRUE(m_adapter.Reset());
}

// The entries sit between Close and About, in a group of their own.
TEST_F(ChipMenuTest, TheWindowMenuOffersTheEntriesBeforeAbout) {
    Choose("");
    EXPECT_EQ(m_menus[0],
              (std::vector<std::string>{"&Close\tAlt+F4", "-", kReadEntry, kInformationEntry,
                                        "Chip &Type", "-", "&About tarvik..."}));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
}

} // namespace
