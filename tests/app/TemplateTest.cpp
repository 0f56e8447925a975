// The dialog templates as data, and the windows the builder makes of them.
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"
#include "res/resource.h"
#include "tests/app/WindowFixture.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using platform::ui::DialogItemTemplate;
using platform::ui::DialogTemplate;

// What a control of a template is to the user: its class, id, text and picture, whether Tab
// stops on it and whether it starts a group (of radio buttons, for the arrow keys).
struct Expected {
    const char* windowClass;
    int id;
    const char* text;
    int image;
    bool tabStop;
    bool groupStart;
};

void ExpectControls(const DialogTemplate& t, const std::vector<Expected>& expected) {
    ASSERT_EQ(t.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        const Expected& e = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + e.text + ")");
        EXPECT_EQ(item.windowClass, e.windowClass);
        EXPECT_EQ(item.id, e.id);
        EXPECT_EQ(item.text, e.text);
        EXPECT_EQ(item.imageId, e.image);
        EXPECT_EQ((item.style & WS_TABSTOP) != 0, e.tabStop);
        EXPECT_EQ((item.style & WS_GROUP) != 0, e.groupStart);
        EXPECT_NE(item.style & WS_VISIBLE, 0u);
    }
}

QRect Rect(const DialogItemTemplate& item) {
    return QRect(item.x, item.y, item.cx, item.cy);
}

bool IsGroupBox(const DialogItemTemplate& item) {
    return item.windowClass == "Button" && (item.style & 0x0F) == BS_GROUPBOX;
}

// Every control lies inside the dialog, and no two controls other than group boxes overlap.
void ExpectLaidOutApart(const DialogTemplate& t) {
    const QRect dialog(0, 0, t.cx, t.cy);
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& a = t.items[i];
        EXPECT_TRUE(dialog.contains(Rect(a))) << a.text << " leaves the dialog";
        for (std::size_t j = i + 1; j < t.items.size(); ++j) {
            const DialogItemTemplate& b = t.items[j];
            if (!IsGroupBox(a) && !IsGroupBox(b)) {
                EXPECT_FALSE(Rect(a).intersects(Rect(b))) << a.text << " overlaps " << b.text;
            }
        }
    }
}

// The group box with this text frames exactly these controls.
void ExpectGroup(const DialogTemplate& t, const std::string& title, std::vector<int> members) {
    const auto box = std::find_if(t.items.begin(), t.items.end(), [&](const auto& item) {
        return IsGroupBox(item) && item.text == title;
    });
    ASSERT_NE(box, t.items.end()) << "no group box " << title;
    std::vector<int> framed;
    for (const DialogItemTemplate& item : t.items)
        if (!IsGroupBox(item) && Rect(*box).contains(Rect(item)))
            framed.push_back(item.id);
    std::sort(framed.begin(), framed.end());
    std::sort(members.begin(), members.end());
    EXPECT_EQ(framed, members) << title;
}

TEST(DialogTemplates, MainDialogIsTemplate102) {
    const DialogTemplate& t = res::Dialog(102);
    EXPECT_EQ(t.style, 0x90C800C0u);
    EXPECT_EQ(t.exStyle, WS_EX_APPWINDOW);
    EXPECT_EQ(t.caption, "tarvik");
    EXPECT_EQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.pointSize, 8);
    EXPECT_EQ((std::vector<int>{t.x, t.y, t.cx, t.cy}), (std::vector<int>{0, 0, 209, 168}));
    ExpectControls(t, {
                          {"Button", 1000, "Erase", 0, true, false},
                          {"Button", 1001, "Blank", 0, true, false},
                          {"Button", 1002, "Program", 0, true, false},
                          {"Button", 1003, "Verify", 0, true, false},
                          {"Button", -1, "Flash Memory", 0, false, false},
                          {"Button", 1004, "Lpt1", 0, false, true},
                          {"Button", 1005, "Lpt2", 0, false, false},
                          {"Button", 1006, "Lpt3", 0, false, false},
                          {"Button", -1, "Lpt Port", 0, false, false},
                          {"Button", 1007, "Auto", 0, true, false},
                          {"Button", -1, "Static", 0, false, false},
                          {"Edit", 1008, "", 0, true, false},
                          {"Edit", 1009, "", 0, true, false},
                          {"Static", 1010, "Bit", 0, false, true},
                          {"Static", 1011, "Byte", 0, false, true},
                          {"Button", 1012, "Open Hex File", 0, true, false},
                          {"msctls_progress32", 1013, "Progress1", 0, false, false},
                          {"Button", -1, "Security", 0, false, false},
                          {"Button", 1014, "Lock Bit", 0, true, false},
                          {"Button", 1015, "Lock 1 Bit", 0, false, true},
                          {"Button", 1016, "Lock 2 Bit", 0, false, false},
                          {"Static", -1, "", 131, false, false},
                      });
    ExpectLaidOutApart(t);
    ExpectGroup(t, "Flash Memory", {1000, 1001, 1002, 1003, 1007});
    ExpectGroup(t, "Lpt Port", {1004, 1005, 1006});
    ExpectGroup(t, "Static", {1008, 1009, 1010, 1011});
    ExpectGroup(t, "Security", {1014, 1015, 1016});
}

TEST(DialogTemplates, FirstRunNoticeIsTemplate129AndAboutBox100) {
    const DialogTemplate& lpt = res::Dialog(129);
    EXPECT_EQ(lpt.style, 0x80C800C0u);
    EXPECT_EQ(lpt.exStyle, 0u);
    EXPECT_EQ(lpt.caption, "First Run TARVIK");
    EXPECT_EQ((std::vector<int>{lpt.cx, lpt.cy}), (std::vector<int>{205, 77}));
    ExpectControls(lpt,
                   {
                       {"Button", 1, "OK", 0, true, false},
                       {"Static", -1, "In the first time on tarvik,you must select LPT PORT   ", 0,
                        false, false},
                       {"Static", -1, "LPT1 , LPT2 or LPT3 ", 0, false, false},
                       {"Static", -1, "After you seleted LPT PORT,pc will be recognition LPT  PORT",
                        0, false, false},
                       {"Static", -1, "Until, you change or reinstall OS", 0, false, false},
                       {"Static", -1, "", 131, false, false},
                   });
    EXPECT_NE(lpt.items[0].style & BS_DEFPUSHBUTTON, 0u) << "OK is the default button";
    ExpectLaidOutApart(lpt);

    const DialogTemplate& about = res::Dialog(100);
    EXPECT_EQ(about.style, 0x80C800C0u);
    EXPECT_EQ(about.caption, "About tarvik");
    EXPECT_EQ((std::vector<int>{about.cx, about.cy}), (std::vector<int>{235, 55}));
    ExpectControls(about, {
                              {"Static", -1, "", 131, false, false},
                              {"Static", -1, "tarvik Version 4.0", 0, false, false},
                              {"Static", -1, "For Wondow 95,98 && ME", 0, false, false},
                              {"Button", 1, "OK", 0, true, false},
                          });
    EXPECT_NE(about.items[1].style & SS_NOPREFIX, 0u);
    EXPECT_NE(about.items[3].style & BS_DEFPUSHBUTTON, 0u) << "OK is the default button";
    ExpectLaidOutApart(about);
}

TEST(DialogTemplates, StringsAndPictures) {
    EXPECT_EQ(res::LoadString(101), "&About tarvik...");
    EXPECT_EQ(res::LoadString(102), "&Read Chip to File...");
    EXPECT_EQ(res::LoadString(103), "Chip &Information...");
    EXPECT_EQ(res::LoadString(104), "");
    const QImage bitmap = res::BitmapImage(131);
    EXPECT_EQ(bitmap.size(), QSize(55, 40));
    EXPECT_EQ(bitmap.depth(), 24);
    EXPECT_EQ(res::LoadBitmap(131).size(), QSize(55, 40));
    EXPECT_TRUE(res::LoadBitmap(130).isNull());
    const QIcon icon = res::LoadIcon(130);
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    // A picture, not an empty square: some pixels are drawn, some stay transparent.
    const QImage image = res::RenderIcon(32);
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            opaque += qAlpha(image.pixel(x, y)) == 255;
    EXPECT_GT(opaque, 200);
    EXPECT_LT(opaque, 32 * 32);
}

class BuiltWindowTest : public WindowFixture {};

TEST_F(BuiltWindowTest, EveryControlSitsWhereItsTemplateSays) {
    DialogAccess& dlg = Start();
    const DialogTemplate& t = res::Dialog(102);
    const platform::ui::DialogUnits& units = platform::ui::ManagerOf(&dlg)->Units();
    EXPECT_EQ(dlg.size(), QSize(units.X(209), units.Y(168)));
    // The template's caption, and the mark of the simulated PC these tests run on.
    EXPECT_EQ(dlg.windowTitle(), "tarvik (simulated PC)");

    const std::vector<QWidget*> controls = platform::ui::DialogControls(&dlg);
    ASSERT_EQ(controls.size(), t.items.size());
    for (std::size_t i = 0; i < t.items.size(); ++i) {
        const DialogItemTemplate& item = t.items[i];
        QWidget* w = controls[i];
        SCOPED_TRACE(item.text + " " + std::to_string(item.id));
        EXPECT_EQ(platform::ui::GetDlgCtrlID(w), item.id);
        EXPECT_TRUE(w->isVisible());
        const QRect rect = units.Map(item.x, item.y, item.cx, item.cy);
        if (item.id == IDC_PROGRESS) {
            // The text progress control took the template's place, inside its border.
            EXPECT_EQ(w, &dlg.m_Progress);
            EXPECT_EQ(w->geometry(), rect.adjusted(1, 1, -1, -1));
            EXPECT_EQ(dlg.m_Progress.GetWindowText(), "") << "\"Progress1\" is no caption";
            continue;
        }
        EXPECT_EQ(w->geometry(), rect);
        const QString text = QString::fromStdString(item.text);
        if (auto* box = qobject_cast<QGroupBox*>(w))
            EXPECT_EQ(box->title(), text);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            EXPECT_EQ(button->text(), text);
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            EXPECT_TRUE(edit->hasFrame());
        else if (auto* label = qobject_cast<QLabel*>(w); label && item.imageId == 0)
            EXPECT_EQ(label->text(), text);
        else
            EXPECT_EQ(label->pixmap().size(), QSize(55, 40));
        // Tab stops take focus with Tab; group boxes and texts never.
        const bool tabStop = (item.style & WS_TABSTOP) != 0;
        EXPECT_EQ((w->focusPolicy() & Qt::TabFocus) != 0, tabStop);
        if (auto* push = qobject_cast<QPushButton*>(w)) {
            EXPECT_FALSE(push->isDefault() || push->autoDefault()) << "no default button";
        }
    }
}

TEST_F(BuiltWindowTest, TabOrderIsTemplateOrderAndFocusStartsOnErase) {
    DialogAccess& dlg = Start();
    EXPECT_EQ(dlg.focusWidget(), Control(1000));
    std::vector<int> order;
    QWidget* w = Control(1000);
    do {
        if ((w->focusPolicy() & Qt::TabFocus) != 0 && platform::ui::GetDlgCtrlID(w) != 0)
            order.push_back(platform::ui::GetDlgCtrlID(w));
        w = w->nextInFocusChain();
    } while (w != Control(1000) && order.size() < 40);
    EXPECT_EQ(order, (std::vector<int>{1000, 1001, 1002, 1003, 1007, 1008, 1009, 1012, 1014}));
}

TEST_F(BuiltWindowTest, RadioButtonsFollowTheTemplatesGroups) {
    m_config.WriteProfile("[S8535]\nLPT PORT=4\n");
    Start();
    Click(1015);
    Click(1004);
    Click(1005);
    EXPECT_FALSE(Button(1004)->isChecked());
    EXPECT_TRUE(Button(1005)->isChecked());
    EXPECT_TRUE(Button(1015)->isChecked()) << "the lock buttons are a group of their own";
    Click(1016);
    EXPECT_EQ((std::vector<bool>{Button(1015)->isChecked(), Button(1016)->isChecked(),
                                 Button(1005)->isChecked()}),
              (std::vector<bool>{false, true, true}));
    // A check set by the program touches no other button; a click on a checked button
    // keeps it checked.
    Button(1006)->setChecked(true);
    EXPECT_TRUE(Button(1005)->isChecked());
    Click(1006);
    EXPECT_TRUE(Button(1006)->isChecked());
    EXPECT_FALSE(Button(1005)->isChecked());
    // Arrow keys move the check within the group.
    Button(1006)->setFocus();
    QTest::keyClick(Button(1006), Qt::Key_Up);
    EXPECT_TRUE(Button(1005)->isChecked());
    EXPECT_FALSE(Button(1006)->isChecked());
    EXPECT_EQ(Stored("LPT PORT"), "2");
}

TEST_F(BuiltWindowTest, SmallDialogsShowTheirTextsAndEndOnOkEnterEscapeAndCloseBox) {
    m_config.WriteProfile("");
    m_modal.Then(tarvik::test::ModalDriver::ClickOk());
    Start();
    m_modal.Then(tarvik::test::ModalDriver::PressKey(Qt::Key_Return));
    Dialog().SetLpt();
    m_modal.Then(tarvik::test::ModalDriver::PressKey(Qt::Key_Escape));
    Dialog().OnSysCommand(0x0010, 0);
    m_modal.Then(tarvik::test::ModalDriver::CloseBox());
    Dialog().OnSysCommand(0x0013, 0); // the low four bits do not count

    const auto& shown = m_modal.ShownDialogs();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(m_modal.LeftOpen(), 0) << "every way of closing closed the dialog";
    EXPECT_EQ(shown[0].title, "First Run TARVIK");
    EXPECT_EQ(shown[0].texts, (std::vector<std::string>{
                                  "OK", "In the first time on tarvik,you must select LPT PORT   ",
                                  "LPT1 , LPT2 or LPT3 ",
                                  "After you seleted LPT PORT,pc will be recognition LPT  PORT",
                                  "Until, you change or reinstall OS"}));
    EXPECT_EQ(shown[1].title, "First Run TARVIK");
    EXPECT_EQ(shown[2].title, "About tarvik");
    EXPECT_EQ(shown[2].texts,
              (std::vector<std::string>{"tarvik Version 4.0", "For Wondow 95,98 & ME", "OK"}));
    EXPECT_EQ(shown[3].title, "About tarvik");
    EXPECT_EQ(
        (std::vector<int>{shown[0].result, shown[1].result, shown[2].result, shown[3].result}),
        (std::vector<int>{IDOK, IDOK, IDCANCEL, IDCANCEL}));
    EXPECT_TRUE(Boxes().empty());
}

} // namespace

namespace {

// With the font that stands in for the template's, every text fits its control.
TEST(DialogTemplates, NoTextIsClippedWithTheStandInFont) {
    for (int id : {102, 129, 100}) {
        QDialog dialog;
        platform::ui::BuildDialog(dialog, res::Dialog(id), res::DialogResources());
        for (QWidget* w : platform::ui::DialogControls(&dialog)) {
            const QFontMetrics metrics(w->font());
            SCOPED_TRACE("dialog " + std::to_string(id) + " control " +
                         std::to_string(platform::ui::GetDlgCtrlID(w)));
            if (auto* label = qobject_cast<QLabel*>(w); label && label->pixmap().isNull()) {
                EXPECT_LE(metrics.horizontalAdvance(label->text()), w->width())
                    << label->text().toStdString();
                EXPECT_LE(metrics.height(), w->height());
            } else if (qobject_cast<QRadioButton*>(w) || qobject_cast<QPushButton*>(w)) {
                EXPECT_LE(w->sizeHint().width(), w->width())
                    << qobject_cast<QAbstractButton*>(w)->text().toStdString();
            } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                EXPECT_LE(metrics.horizontalAdvance(box->title()) + 2 * metrics.averageCharWidth(),
                          w->width());
            }
        }
    }
}

} // namespace
