// The user guide's chapter of messages quotes the boxes as the program shows them: the
// start-up box's lines (each kind of port finding, and the line for a PC without ports), and
// the boxes of the operations that send nothing to the chip.
#include "app/StartupReport.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Help.h"
#include "res/resource.h"
#include "tests/app/DeviceOpsFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The guide's text without its markup, white space runs as one space.
QString GuideText() {
    QFile file(QString::fromStdString(platform::ui::UserGuidePath()));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no user guide beside the test program";
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text.simplified();
}

// Each paragraph of a box's text, as the guide must quote it.
void ExpectQuoted(const QString& guide, const std::string& box) {
    for (const QString& part : QString::fromStdString(box).split(QStringLiteral("\n\n"))) {
        const QString simple = part.simplified();
        EXPECT_TRUE(guide.contains(simple)) << "the guide lacks: " << simple.toStdString();
    }
}

TEST(UserGuideTest, QuotesEveryLineOfTheStartupBox) {
    using platform::PortProblem;
    const QString guide = GuideText();
    std::vector<std::string> lines = {
        StartupReport("", {}).substr(2), // the line for no ports, then the hint
    };
    for (PortProblem problem :
         {PortProblem::None, PortProblem::HeldElsewhere, PortProblem::NoPermission,
          PortProblem::NoPpdevDriver, PortProblem::NoNode, PortProblem::NoPortBehind}) {
        lines.push_back(PortFindingText({0, problem, 0, ""}));
        if (problem == PortProblem::HeldElsewhere) {
            lines.push_back(PortFindingText({0, problem, 0, "lp"}));
            lines.push_back(PortFindingText({0, problem, 0, "DRIVER"}));
        }
    }
    for (const std::string& line : lines) {
        ExpectQuoted(
            guide,
            QString::fromStdString(line).replace("/dev/parport0", "/dev/parportN").toStdString());
    }
}

using UserGuideBoxesTest = DeviceOpsFixture;

// The boxes are taken from the window as it shows them, so a changed text that the guide
// still quotes the old way is caught.
TEST_F(UserGuideBoxesTest, QuotesTheBoxesOfOperationsThatSendNothing) {
    const QString guide = GuideText();
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Program with no hex file", [this] { Click(IDC_BUTTON_PROGRAM); }},
        {"Lock Bit with no lock chosen", [this] { Click(IDC_BUTTON_LOCK_BIT); }},
        {"Lock Bit with no port chosen",
         [this] {
             m_config.WriteProfile("");
             m_dialog.reset();
             ClickLockRadio(IDC_RADIO_LOCK1);
             Click(IDC_BUTTON_LOCK_BIT);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        c.act();
        ASSERT_EQ(Boxes().size(), 1u);
        ExpectQuoted(guide, Boxes()[0]);
    }
}

// The window menu's boxes, as the guide quotes them: the locked chip's, the first paragraph
// of a failed write, and each line of Chip Information but its values.
TEST_F(UserGuideBoxesTest, QuotesTheBoxesOfTheWindowMenu) {
    const QString guide = GuideText();
    tarvik::test::TemporaryFolder folder("tarvik-guide-boxes");
    platform::ui::ScriptedFileDialogPresenter files;
    sim::ChipContents locked;
    locked.lockBit1Programmed = true;
    locked.lockBit2Programmed = true;
    Chip().Memory().SetContents(locked);
    files.Choose(folder / "locked.rom");
    Dialog().OnSysCommand(IDM_READ_CHIP, 0);
    Dialog().OnSysCommand(IDM_CHIP_INFORMATION, 0);
    Chip().Memory().SetContents(sim::ChipContents{});
    files.Choose(folder / "missing/chip.rom");
    Dialog().OnSysCommand(IDM_READ_CHIP, 0);
    Dialog().OnSysCommand(IDM_CHIP_INFORMATION, 0);
    ASSERT_EQ(Boxes().size(), 4u);
    ExpectQuoted(guide, Boxes()[0]);
    for (const int info : {1, 3})
        for (const QString& line : QString::fromStdString(Boxes()[info]).split('\n'))
            EXPECT_TRUE(line.isEmpty() || guide.contains(line.simplified()))
                << "the guide lacks: " << line.toStdString();
    const std::string written = Boxes()[2];
    ExpectQuoted(guide, written.substr(0, written.find("\n\n")));
}

} // namespace
