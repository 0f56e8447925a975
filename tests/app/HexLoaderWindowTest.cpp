// "Open Hex File" clicked in the dialog's window on the simulated PC with a chip on LPT1: a
// file error reaches the user through the dialog's command wrapper, and a failed load
// leaves Program with the last good file.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/support/HexText.h"

#include "app/WindowTitle.h"
#include "platform/ui/FileDialog.h"
#include "res/resource.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace H = hex_text;

class HexLoaderWindowTest : public DeviceOpsFixture {
protected:
    std::string WriteHexFile(const std::string& name, const std::string& content) {
        const std::string path = m_folder.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    void ClickOpenHexFile(const std::string& path) {
        m_fileDialog.Choose(path);
        Click(IDC_BUTTON_OPEN_HEX_FILE);
    }

    QTemporaryDir m_folder;
    platform::ui::ScriptedFileDialogPresenter m_fileDialog;
};

TEST_F(HexLoaderWindowTest, MissingFileIsReportedWithItsFullPathAndTheDialogStays) {
    const H::Bytes data{0x12, 0x34, 0x56};
    ClickOpenHexFile(WriteHexFile("good.rom", H::Lines({H::Data(0x0100, data), H::End()})));
    ASSERT_EQ(Caption(), "Load Hex File Ok");
    const std::string missing = m_folder.filePath("typed-name.rom").toStdString();

    ClickOpenHexFile(missing);

    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, missing + " was not found.");
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(BarPos(), 0);
    EXPECT_EQ(Caption(), "Load Hex File") << "the last file's success is not this load's";
    EXPECT_EQ(Dialog().m_FlashImage[0x0101], 0x34);
    EXPECT_EQ(Dialog().m_nLastAddress, 0x0102u);
}

// A FIFO chosen in the file dialog: the click is answered at once with the refusal in a
// stop box, and the window goes on working.
TEST_F(HexLoaderWindowTest, AFifoIsRefusedAtOnceAsNotARegularFile) {
    const std::string fifo = m_folder.filePath("pipe.rom").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    ClickOpenHexFile(fifo);
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, fifo + " is not a regular file.");
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    EXPECT_TRUE(Dialog().isVisible());
    ClickOpenHexFile(WriteHexFile("good.rom", H::Lines({H::Data(0, {0x12}), H::End()})));
    EXPECT_EQ(Caption(), "Load Hex File Ok");
}

// The bad file's first records are good; had they reached the image, Program would write
// them over the good file's bytes and report success.
TEST_F(HexLoaderWindowTest, ProgramAfterFailedLoadWritesTheLastGoodFile) {
    const H::Bytes first = H::Pattern(1);
    const H::Bytes second = H::Pattern(2);
    const H::Bytes good(first.begin(), first.begin() + 64);
    const H::Bytes other(second.begin(), second.begin() + 64);
    std::vector<std::string> goodLines;
    std::vector<std::string> badLines;
    for (std::size_t at = 0; at < 64; at += 16) {
        const auto address = static_cast<std::uint16_t>(at);
        goodLines.push_back(H::Data(address, H::Bytes(good.begin() + at, good.begin() + at + 16)));
        badLines.push_back(H::Data(address, H::Bytes(other.begin() + at, other.begin() + at + 16)));
    }
    goodLines.push_back(H::End());
    badLines.back().back() = badLines.back().back() == '0' ? '1' : '0';
    ClickOpenHexFile(WriteHexFile("good.rom", H::Lines(goodLines)));
    ClickOpenHexFile(WriteHexFile("bad.rom", H::Lines(badLines)));
    ASSERT_EQ(Boxes(), std::vector<std::string>{"Check sum error"});

    Click(IDC_BUTTON_PROGRAM);

    EXPECT_EQ(Boxes(), std::vector<std::string>{"Check sum error"});
    const std::vector<BYTE> flash = ChipFlash();
    EXPECT_EQ(std::vector<BYTE>(flash.begin(), flash.begin() + 64), good);
    EXPECT_EQ(flash[64], 0xFF) << "Program went past the good file's last address";
}

// The window's title follows the last file that loaded whole; a refused file, a missing one
// and a cancelled dialog leave it alone. The tests run on a simulated PC, which the title
// names.
TEST_F(HexLoaderWindowTest, TitleNamesTheLastFileThatLoaded) {
    EXPECT_EQ(Dialog().windowTitle(), "tarvik (simulated PC)");
    const std::string good = H::Lines({H::Data(0, {1, 2}), H::End()});

    ClickOpenHexFile(WriteHexFile("blink lüfter.hex", good));
    EXPECT_EQ(Dialog().windowTitle(), "tarvik - blink lüfter.hex (simulated PC)");

    ClickOpenHexFile(WriteHexFile("bad.rom", "no hex here\r\n"));
    ASSERT_EQ(Boxes().size(), 1u);
    ClickOpenHexFile(m_folder.filePath("missing.rom").toStdString());
    ASSERT_EQ(Boxes().size(), 2u);
    m_fileDialog.Cancel();
    Click(IDC_BUTTON_OPEN_HEX_FILE);
    EXPECT_EQ(Dialog().windowTitle(), "tarvik - blink lüfter.hex (simulated PC)");

    ClickOpenHexFile(WriteHexFile("second.rom", good));
    EXPECT_EQ(Dialog().windowTitle(), "tarvik - second.rom (simulated PC)");
}

TEST(WindowTitleTest, CaptionThenFileThenMachine) {
    struct Case {
        const char* file;
        bool simulated;
        const char* title;
    };
    const Case cases[] = {
        {"", false, "tarvik"},
        {"", true, "tarvik (simulated PC)"},
        {"blink.rom", false, "tarvik - blink.rom"},
        {"blink.rom", true, "tarvik - blink.rom (simulated PC)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowTitle("tarvik", c.file, c.simulated), c.title) << c.file << c.simulated;
}

} // namespace
