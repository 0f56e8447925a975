// "Open Hex File" clicked in the dialog's window on the simulated PC with a chip on LPT1: a
// file error reaches the user through the dialog's command wrapper, and a failed load
// leaves Program with the last good file.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/support/HexText.h"

#include "platform/ui/FileDialog.h"
#include "res/resource.h"

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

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
    EXPECT_EQ(Caption(), "Load Hex File Ok");
    EXPECT_EQ(Dialog().m_FlashImage[0x0101], 0x34);
    EXPECT_EQ(Dialog().m_nLastAddress, 0x0102u);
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

} // namespace
