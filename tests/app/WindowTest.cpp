// The main dialog as the user meets it: first start, the port radio buttons, the delay
// fields, Enter and Escape, the About entry, and failures that reach the window.
#include "app/StartupReport.h"
#include "app/tarvik.h"
#include "platform/ErrorCodes.h"
#include "platform/File.h"
#include "platform/ui/CommandWrapper.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/Help.h"
#include "res/Resources.h"
#include "res/resource.h"
#include "tests/app/WindowFixture.h"

#include <QContextMenuEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using tarvik::test::ModalDriver;

constexpr const char* kPositive = "Please enter a positive integer.";
constexpr const char* kRange = "Please enter an integer between 1 and 10.";

class WindowTest : public WindowFixture {
protected:
    // A profile with a port and both delays.
    void StoreSettings(int port, int bit, int byte) {
        m_config.WriteProfile("[S8535]\nLPT PORT=" + std::to_string(port) + "\nDELAY BIT=" +
                              std::to_string(bit) + "\nDELAY BYTE=" + std::to_string(byte) + "\n");
    }
    bool AnyPortRadioChecked() {
        return Button(1004)->isChecked() || Button(1005)->isChecked() || Button(1006)->isChecked();
    }
};

TEST_F(WindowTest, FirstStartShowsTheNoticeFirstThenTheDialogWithDefaults) {
    DialogAccess& dlg = Start();
    ASSERT_EQ(m_modal.Titles(), (std::vector<std::string>{"First Run TARVIK"}));
    EXPECT_FALSE(m_modal.ShownDialogs()[0].mainWindowVisible);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(AnyPortRadioChecked());
    EXPECT_FALSE(dlg.m_Port.IsOpen());
    EXPECT_EQ(Edit(1008)->text(), "1");
    EXPECT_EQ(Edit(1009)->text(), "1");
    EXPECT_EQ(dlg.m_nDelayBit, 1u);
    EXPECT_EQ(dlg.m_nDelayByte, 1u);
    EXPECT_EQ(Profile(), "[S8535]\nDELAY BIT=1\nDELAY BYTE=1\n");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dlg.focusWidget(), Control(1000));
}

TEST_F(WindowTest, UntilAPortIsChosenEveryPortCommandShowsTheNoticeAgain) {
    Start();
    const int claims = m_pc.ClaimAttempts(); // the port layer's own look at the devices
    Click(1000);                             // Erase
    EXPECT_EQ(m_modal.Titles(), (std::vector<std::string>{"First Run TARVIK", "First Run TARVIK"}));
    EXPECT_TRUE(m_modal.ShownDialogs()[1].mainWindowVisible);
    EXPECT_FALSE(Dialog().m_Port.IsOpen());
    EXPECT_EQ(m_pc.ClaimAttempts(), claims) << "no port is opened without a stored number";
}

TEST_F(WindowTest, PortRadioButtonsStoreTheirNumberAndTheNextStartOpensIt) {
    PresentLptDevices(3);
    m_pc.InstallPort(0x278, sim::PortKind::Spp); // LPT2
    Start();
    struct Step {
        int radio;
        const char* stored;
    };
    for (const Step& step : {Step{1005, "2"}, Step{1006, "3"}, Step{1004, "1"}, Step{1004, "1"}}) {
        Click(step.radio);
        EXPECT_EQ(Stored("LPT PORT"), step.stored) << "after clicking " << step.radio;
        EXPECT_TRUE(Button(step.radio)->isChecked());
    }
    EXPECT_FALSE(Dialog().m_Port.IsOpen()) << "a click stores, it opens nothing";

    Click(1005);
    m_dialog.reset();
    Start();
    EXPECT_EQ(m_modal.Titles().size(), 1u) << "no notice once a port is stored";
    EXPECT_TRUE(Button(1005)->isChecked());
    EXPECT_FALSE(Button(1004)->isChecked() || Button(1006)->isChecked());
    EXPECT_TRUE(Dialog().m_Port.IsOpen());
    EXPECT_TRUE(m_pc.IsLptClaimed(2));
}

// A stored number that names no port counts as none: the notice asks for one, at the start
// and at every flash operation, instead of the operation ending without a word.
TEST_F(WindowTest, AStoredNumberOutsideOneToThreeShowsTheNoticeAndOpensNothing) {
    for (const char* stored : {"4", "-1", "99999"}) {
        SCOPED_TRACE(stored);
        m_config.WriteProfile(std::string("[S8535]\nLPT PORT=") + stored + "\n");
        const std::size_t before = m_modal.Titles().size();
        Start();
        ASSERT_EQ(m_modal.Titles().size(), before + 1);
        EXPECT_EQ(m_modal.Titles().back(), "First Run TARVIK");
        EXPECT_FALSE(AnyPortRadioChecked());
        EXPECT_FALSE(Dialog().m_Port.IsOpen());
        EXPECT_TRUE(Boxes().empty());
        Click(1000); // Erase
        ASSERT_EQ(m_modal.Titles().size(), before + 2);
        EXPECT_EQ(m_modal.Titles().back(), "First Run TARVIK");
        EXPECT_FALSE(Dialog().m_Port.IsOpen());
        EXPECT_EQ(Dialog().m_Progress.GetWindowText(), "Erase");
        m_dialog.reset();
    }
}

TEST_F(WindowTest, DelayTextsAreAcceptedOrRefusedLikeTheRuleSays) {
    struct Case {
        const char* text;
        const char* box; // nullptr: accepted
        UINT value;      // the member (and stored value) afterwards
    };
    const Case cases[] = {
        {" 7 ", nullptr, 7}, {"+7", nullptr, 7},    {"\t10\t", nullptr, 10},
        {"0", kRange, 3},    {"-1", kPositive, 3},  {"7x", kPositive, 3},
        {"", kPositive, 3},  {"+", kPositive, 3},   {"4294967296", kRange, 3},
        {"11", kRange, 3},   {"1 2", kPositive, 3},
    };
    StoreSettings(1, 3, 3);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        Paste(1008, "3"); // back to a good value
        Button(1000)->setFocus();
        m_boxes.Clear();
        Paste(1008, c.text);
        EXPECT_EQ(Dialog().m_nDelayBit, c.value);
        EXPECT_EQ(Stored("DELAY BIT"), std::to_string(c.value));
        if (c.box == nullptr) {
            EXPECT_TRUE(Boxes().empty());
            continue;
        }
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0], c.box);
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONEXCLAMATION);
        EXPECT_EQ(m_boxes.Boxes()[0].title, "tarvik_app_tests");
        // The refused field has the focus, its whole text selected, and keeps the text.
        EXPECT_EQ(Dialog().focusWidget(), Edit(1008));
        EXPECT_EQ(Edit(1008)->selectedText(), QString(c.text));
        EXPECT_EQ(Edit(1008)->text(), QString(c.text));
    }
    EXPECT_EQ(Stored("DELAY BYTE"), "3");
}

TEST_F(WindowTest, TypingDigitByDigitStoresEveryAcceptedStep) {
    StoreSettings(1, 4, 4);
    Start();
    Edit(1008)->setFocus();
    QTest::keyClick(Edit(1008), Qt::Key_Backspace); // the only digit goes
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kPositive}));
    EXPECT_EQ(Dialog().focusWidget(), Edit(1008));
    EXPECT_EQ(Dialog().m_nDelayBit, 4u);
    EXPECT_EQ(Stored("DELAY BIT"), "4");

    m_boxes.Clear();
    std::vector<std::string> stored;
    for (QChar key : QString("10")) {
        QTest::keyClicks(Edit(1008), QString(key));
        stored.push_back(Stored("DELAY BIT").value_or("?"));
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"1", "10"}));
    EXPECT_TRUE(Boxes().empty());

    Paste(1008, "");
    m_boxes.Clear();
    stored.clear();
    for (QChar key : QString("11")) {
        QTest::keyClicks(Edit(1008), QString(key));
        stored.push_back(Stored("DELAY BIT").value_or("?"));
    }
    EXPECT_EQ(stored, (std::vector<std::string>{"1", "1"}));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kRange}));
    EXPECT_EQ(Dialog().m_nDelayBit, 1u);
}

TEST_F(WindowTest, EditingTheByteFieldWhileTheBitFieldIsRefusedReportsTheBitField) {
    StoreSettings(1, 2, 2);
    Start();
    Paste(1008, "x");
    m_boxes.Clear();
    Type(1009, "5"); // byte field now "25"
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kPositive}));
    EXPECT_EQ(Dialog().focusWidget(), Edit(1008));
    EXPECT_EQ(Dialog().m_nDelayByte, 2u) << "the byte field is not read after a refused one";
    EXPECT_EQ(Stored("DELAY BYTE"), "2");
}

TEST_F(WindowTest, FiftyFromTheProfileIsShownAndTheNextEditAsksForTheBitRange) {
    StoreSettings(1, 50, 2);
    Start();
    EXPECT_TRUE(Boxes().empty()) << "the dialog's own exchange reaches no handler";
    EXPECT_EQ(Edit(1008)->text(), "50");
    EXPECT_EQ(Dialog().m_nDelayBit, 50u);
    Type(1009, "0"); // byte field "20"
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kRange}));
    EXPECT_EQ(Dialog().focusWidget(), Edit(1008));
    EXPECT_EQ(Stored("DELAY BIT"), "50");
    EXPECT_EQ(Stored("DELAY BYTE"), "2");
}

TEST_F(WindowTest, ZeroDelaysInTheProfileBecomeOneAtStart) {
    StoreSettings(1, 0, 0);
    Start();
    EXPECT_EQ(Stored("DELAY BIT"), "1");
    EXPECT_EQ(Stored("DELAY BYTE"), "1");
    EXPECT_EQ(Edit(1008)->text(), "1");
}

TEST_F(WindowTest, EnterInADelayFieldClosesOnlyWithGoodValuesAndEscapeAlways) {
    StoreSettings(1, 2, 2);
    Start();
    Paste(1009, "12");
    m_boxes.Clear();
    QTest::keyClick(Edit(1009), Qt::Key_Return);
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kRange}));
    EXPECT_TRUE(Dialog().isVisible());

    Paste(1009, "9");
    m_boxes.Clear();
    QTest::keyClick(Edit(1009), Qt::Key_Return);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().result(), IDOK);

    m_dialog.reset();
    Start();
    Paste(1008, "bad");
    m_boxes.Clear();
    QTest::keyClick(Edit(1008), Qt::Key_Escape);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().result(), IDCANCEL);
}

TEST_F(WindowTest, EnterAndSpaceOnTheFocusedEraseButtonRunErase) {
    Start(); // no port stored: Erase shows the notice, which tells us it ran
    ASSERT_EQ(Dialog().focusWidget(), Control(1000));
    QTest::keyClick(Control(1000), Qt::Key_Return);
    QTest::keyClick(Control(1000), Qt::Key_Space);
    EXPECT_EQ(m_modal.Titles().size(), 3u);
    EXPECT_TRUE(Dialog().isVisible()) << "Enter on a push button is no OK command";
}

// Close, then the entries about the chip (the Chip Type submenu last), then About, each
// group set apart.
const std::vector<std::string> kWindowMenu = {
    "&Close\tAlt+F4", "-", "&Read Chip to File...", "Chip &Information...",
    "Chip &Type",     "-", "&About tarvik..."};

TEST_F(WindowTest, RightClickOffersTheSystemMenuWithTheAboutEntry) {
    StoreSettings(1, 3, 4);
    Start();
    tarvik::test::PopupChooser chooser("&About tarvik...");
    m_modal.Then(ModalDriver::ClickOk());
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            Dialog().mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&Dialog(), &click);

    ASSERT_EQ(chooser.Menus().size(), 1u);
    EXPECT_EQ(chooser.Menus()[0], kWindowMenu);
    ASSERT_EQ(m_modal.Titles(), (std::vector<std::string>{"About tarvik"}));
    EXPECT_TRUE(m_modal.ShownDialogs()[0].mainWindowVisible);
    // The dialog is as it was.
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Edit(1008)->text(), "3");
    EXPECT_TRUE(Button(1004)->isChecked());
    EXPECT_TRUE(Boxes().empty());

    tarvik::test::PopupChooser closer("&Close\tAlt+F4");
    QApplication::sendEvent(&Dialog(), &click);
    EXPECT_FALSE(Dialog().isVisible());
}

// Alt+Space is the window menu's key wherever the focus is; no control may take it as its
// own (a focused button as a click, a field as a typed space, a radio button as a choice).
TEST_F(WindowTest, AltSpaceOpensTheWindowMenuWhateverHasTheFocus) {
    StoreSettings(1, 3, 4);
    Start();
    const std::string caption = Dialog().m_Progress.GetWindowText();
    const std::string profile = Profile();
    struct Case {
        const char* name;
        QWidget* focus;
    };
    const Case cases[] = {
        {"Erase button", Control(1000)},      {"Auto button", Control(1007)},
        {"Lpt2 radio button", Control(1005)}, {"Lock 1 Bit radio button", Control(1015)},
        {"Bit field", Control(1008)},         {"Byte field", Control(1009)},
        {"the window itself", &Dialog()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvik::test::PopupChooser chooser; // shows the menu, chooses nothing
        c.focus->setFocus();
        QTest::keyClick(c.focus, Qt::Key_Space, Qt::AltModifier);
        ASSERT_EQ(chooser.Menus().size(), 1u) << "no window menu";
        EXPECT_EQ(chooser.Menus()[0], kWindowMenu);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(m_modal.ShownDialogs().empty());
        EXPECT_EQ(Dialog().m_Progress.GetWindowText(), caption) << "an operation ran";
        EXPECT_EQ(Edit(1008)->text(), "3");
        EXPECT_EQ(Edit(1009)->text(), "4");
        EXPECT_FALSE(Button(1005)->isChecked());
        EXPECT_FALSE(Button(1015)->isChecked());
        EXPECT_EQ(Profile(), profile);
        EXPECT_TRUE(Dialog().isVisible());
    }

    // The menu key on a button, and a plain Space there, keep their meaning.
    tarvik::test::PopupChooser chooser;
    Control(1000)->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(2, 2),
                              Control(1000)->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(Control(1000), &menuKey);
    EXPECT_EQ(chooser.Menus().size(), 1u) << "the menu key on a button opens the window menu";
    QTest::keyClick(Control(1000), Qt::Key_Space);
    EXPECT_EQ(Dialog().m_Progress.GetWindowText(), "Erase Ok");
}

TEST_F(WindowTest, F1OpensTheUserGuideFromEveryDialog) {
    tarvik::test::UrlRecorder browser;
    platform::ui::SetApplicationCommandHandler([](UINT id) { return theApp.OnCommand(id); });
    StoreSettings(1, 1, 1);
    Start();
    QTest::keyClick(Control(1000), Qt::Key_F1);
    m_modal.Then(ModalDriver::PressKey(Qt::Key_F1)); // in the About box, then OK
    Dialog().OnSysCommand(IDM_ABOUTBOX, 0);
    platform::ui::SetApplicationCommandHandler({});
    ASSERT_EQ(browser.Urls().size(), 2u);
    EXPECT_EQ(browser.Urls()[0], "file://" + platform::ui::UserGuidePath());
    EXPECT_NE(browser.Urls()[0].find("user-guide.html"), std::string::npos);
    EXPECT_EQ(m_modal.LeftOpen(), 1) << "F1 does not close the About box";
}

TEST_F(WindowTest, AStoredPortThatIsAbsentAtStartLeavesBothDelaysAtZero) {
    StoreSettings(2, 5, 6); // only LPT1 exists
    const std::string before = Profile();
    Start();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    EXPECT_EQ(Boxes()[0], platform::SystemErrorText(ERROR_FILE_NOT_FOUND).value_or("?"));
    EXPECT_TRUE(Dialog().isVisible());
    EXPECT_EQ(Edit(1008)->text(), "0");
    EXPECT_EQ(Edit(1009)->text(), "0");
    EXPECT_EQ(Dialog().m_nDelayBit, 0u);
    EXPECT_EQ(Dialog().m_nDelayByte, 0u);
    EXPECT_FALSE(Button(1005)->isChecked());
    EXPECT_EQ(Profile(), before);
    EXPECT_EQ(Dialog().focusWidget(), Control(1000));
}

TEST_F(WindowTest, AFailedCommandLeavesTheDialogUsable) {
    StoreSettings(2, 1, 1);
    Start();
    m_boxes.Clear();
    Click(1000); // Erase on the absent LPT2
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    EXPECT_TRUE(Dialog().isVisible());

    m_boxes.Clear();
    Click(1004);
    EXPECT_EQ(Stored("LPT PORT"), "1");
    Click(1000);
    EXPECT_TRUE(Dialog().m_Port.IsOpen());
    EXPECT_TRUE(m_pc.IsLptClaimed(1));
    EXPECT_EQ(Dialog().m_Progress.GetWindowText(), "Erase Ok");
}

class StartupTest : public WindowFixture {
protected:
    // How the desktop sees a shown window: its kind, its modality, what it is transient for.
    struct WindowRole {
        Qt::WindowType type = Qt::Widget;
        Qt::WindowModality modality = Qt::NonModal;
        QWindow* transientParent = nullptr;
        QWindow* handle = nullptr;
        bool centredOnScreen = false;
    };
    static WindowRole RoleOf(QWidget& window) {
        WindowRole role;
        QWindow* handle = window.windowHandle();
        EXPECT_NE(handle, nullptr) << "the window is not on screen";
        if (handle == nullptr)
            return role;
        role.handle = handle;
        role.type = handle->type();
        role.modality = handle->modality();
        role.transientParent = handle->transientParent();
        const QPoint offset =
            window.frameGeometry().center() - handle->screen()->availableGeometry().center();
        role.centredOnScreen = offset.manhattanLength() <= 2;
        return role;
    }
};

// The main window is a window of its own, as the desktop's taskbar and Alt+Tab list it; the
// small dialogs are dialogs of it, or centred on the screen while it is not there yet.
TEST_F(StartupTest, MainWindowIsAnApplicationWindowAndTheSmallDialogsAreItsDialogs) {
    WindowRole notice;
    WindowRole main;
    WindowRole about;
    m_modal.Then([&](QDialog& dialog) { // the first-run notice, before the main window
        notice = RoleOf(dialog);
        ModalDriver::ClickOk()(dialog);
    });
    m_modal.Then([&](QDialog& dialog) { // the main window
        main = RoleOf(dialog);
        EXPECT_FALSE(dialog.isModal());
        EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::Dialog));
        platform::ui::ManagerOf(&dialog)->onSysCommand(IDM_ABOUTBOX, 0);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    m_modal.Then([&](QDialog& dialog) { // the About box
        about = RoleOf(dialog);
        ModalDriver::ClickOk()(dialog);
    });

    EXPECT_FALSE(theApp.InitInstance());

    EXPECT_EQ(m_modal.Titles(), (std::vector<std::string>{
                                    "First Run TARVIK", "tarvik (simulated PC)", "About tarvik"}));
    EXPECT_EQ(m_modal.LeftOpen(), 0);
    EXPECT_EQ(main.type, Qt::Window);
    EXPECT_EQ(main.modality, Qt::NonModal);
    EXPECT_EQ(main.transientParent, nullptr);

    EXPECT_EQ(notice.type, Qt::Dialog);
    EXPECT_NE(notice.modality, Qt::NonModal);
    EXPECT_EQ(notice.transientParent, nullptr) << "the main window is not there yet";
    EXPECT_TRUE(notice.centredOnScreen);

    EXPECT_EQ(about.type, Qt::Dialog);
    EXPECT_NE(about.modality, Qt::NonModal);
    EXPECT_NE(about.transientParent, nullptr);
    EXPECT_EQ(about.transientParent, main.handle);
}

// The real message box of a start without ports: a dialog of no window, centred on the
// screen.
TEST_F(StartupTest, TheStartupStopBoxIsCentredOnTheScreen) {
    PresentLptDevices(0);
    WindowRole box;
    std::string text;
    QImage icon;
    m_modal.Then([&](QDialog& dialog) {
        box = RoleOf(dialog);
        if (auto* message = qobject_cast<QMessageBox*>(&dialog))
            text = message->text().toStdString();
        icon = dialog.windowIcon().pixmap(32).toImage();
        dialog.done(0);
    });
    platform::ui::InstallPresenter(nullptr); // the real boxes
    EXPECT_FALSE(theApp.InitInstance());
    platform::ui::InstallPresenter(&m_boxes);

    ASSERT_EQ(m_modal.ShownDialogs().size(), 1u);
    EXPECT_NE(text.find("tarvik --simulate"), std::string::npos) << text;
    EXPECT_EQ(box.type, Qt::Dialog);
    EXPECT_EQ(box.transientParent, nullptr);
    EXPECT_TRUE(box.centredOnScreen);
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon, res::LoadIcon(IDR_MAINFRAME).pixmap(32).toImage()) << "the program's icon";
}

constexpr const char* kNoPortLine =
    "The kernel reports no parallel port: this PC has none, or the port's driver is not loaded "
    "(\"sudo modprobe parport_pc\").";

TEST_F(StartupTest, NoPortAtAllShowsTheReasonThatThereIsNoneAndHowToSimulate) {
    PresentLptDevices(0);
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(m_modal.ShownDialogs().empty()) << "no window was run";
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    const std::string reason = platform::SystemErrorText(ERROR_DEV_NOT_EXIST).value_or("?");
    EXPECT_EQ(Boxes()[0], reason + "\n\n" + kNoPortLine + "\n\n" + kStartupHint);
    EXPECT_NE(Boxes()[0].find("tarvik --simulate"), std::string::npos);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

// Ports that are there but cannot be had: each one with its own reason, in port order.
TEST_F(StartupTest, EachPortTheSystemReportsIsListedWithItsReason) {
    PresentLptDevices(0);
    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::HeldElsewhere);
    m_pc.SetLptDevice(3, sim::SimulatedPc::LptState::AccessDenied);
    EXPECT_FALSE(theApp.InitInstance());
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string reason = platform::SystemErrorText(ERROR_DEV_NOT_EXIST).value_or("?");
    EXPECT_EQ(Boxes()[0],
              reason +
                  "\n\nThe parallel ports the kernel reports:\n"
                  "/dev/parport0: held by another driver or program. If it is lp, the printer "
                  "driver, unload it with \"sudo modprobe -r lp\"; otherwise close the program "
                  "that uses the port.\n"
                  "/dev/parport2: no permission. Join the group lp (\"sudo usermod -aG lp "
                  "$USER\") and log in again.\n\n" +
                  kStartupHint);
}

TEST_F(StartupTest, AMissingPortDriverIsReportedTheSameWay) {
    m_machine.SetDirectIoPermitted(false); // the driver back end is the only way
    m_machine.SetDriverAvailable(false);
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(m_modal.ShownDialogs().empty());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    // The reason first; LPT1 itself is there and free.
    EXPECT_EQ(Boxes()[0], platform::SystemErrorText(ERROR_FILE_NOT_FOUND).value_or("?") +
                              "\n\nThe parallel ports the kernel reports:\n"
                              "/dev/parport0: free; it can be opened and claimed.\n\n" +
                              kStartupHint);
}

TEST(StartupReportTest, EveryKindOfFindingNamesItsRemedy) {
    using platform::PortProblem;
    struct Case {
        platform::PortFinding finding;
        const char* text;
    };
    const Case cases[] = {
        {{0, PortProblem::HeldElsewhere, 0, "lp"},
         "/dev/parport0: held by lp, the printer driver. Unload it with \"sudo modprobe -r lp\" "
         "(blacklist lp to keep it from coming back)."},
        {{1, PortProblem::HeldElsewhere, 0, "plip"},
         "/dev/parport1: held by plip. Unload that driver or close the program that uses the "
         "port."},
        {{2, PortProblem::NoPpdevDriver, 0, ""},
         "/dev/parport2: the ppdev driver is not loaded. Load it with \"sudo modprobe ppdev\"."},
        {{3, PortProblem::NoNode, 0, ""},
         "/dev/parport3: no such node, although the kernel has the port. Loading ppdev "
         "(\"sudo modprobe ppdev\") makes it."},
        {{4, PortProblem::NoPortBehind, 0, ""},
         "/dev/parport4: the node has no port behind it. Load the port's driver with \"sudo "
         "modprobe parport_pc\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PortFindingText(c.finding), c.text);
    const platform::PortFinding other{5, PortProblem::Other, ERROR_TIMEOUT, ""};
    EXPECT_EQ(PortFindingText(other),
              "/dev/parport5: " + platform::SystemErrorText(ERROR_TIMEOUT).value_or("?"));
}

TEST_F(StartupTest, InitInstanceRunsTheDialogAsTheMainWindowUntilItCloses) {
    m_config.WriteProfile("[S8535]\nLPT PORT=1\n");
    bool seen = false;
    m_modal.Then([&](QDialog& dialog) {
        seen = theApp.m_pMainWnd == &dialog && dialog.isVisible() &&
               platform::ui::IsDlgButtonChecked(&dialog, 1004) == 1;
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_TRUE(seen);
    EXPECT_EQ(m_modal.Titles(), (std::vector<std::string>{"tarvik (simulated PC)"}));
    EXPECT_EQ(m_modal.LeftOpen(), 0);
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_FALSE(m_pc.IsLptClaimed(1)) << "the port goes with the dialog";
}

} // namespace
