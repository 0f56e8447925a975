// The window while an operation holds its thread: it repaints and runs its event loop, every
// input given meanwhile is thrown away (never carried out after the run), and Escape or the
// close box (or a signal, which closes the window as the close box does) stop the run at the
// next instruction, release the chip and end the window.
//
// Input is posted into the event queue at a chosen caption of the run, the way the desktop
// queues it while the program is busy; without the run's event loop it would wait there and
// be carried out once the run is over.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/app/ModalDriver.h"

#include "platform/ui/DialogBuilder.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/QuitOnSignals.h"
#include "res/resource.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

using Poster = std::function<void(DialogAccess& dlg)>;

void PostClick(QWidget* widget) {
    const QPointF local(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(local);
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonPress, local, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget,
                                new QMouseEvent(QEvent::MouseButtonRelease, local, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void PostKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             const QString& text = {}) {
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

QWidget* Item(DialogAccess& dlg, int id) {
    return platform::ui::GetDlgItem(&dlg, id);
}

class WindowDuringRunTest : public DeviceOpsFixture {
protected:
    WindowDuringRunTest() {
        // The chip starts erased, so that what a run wrote is plain to see.
        Dialog().OnButtonErase();
        m_captions.clear();
        LoadPattern(99);
    }

    // Calls poster once, when the dialog shows caption.
    void AtCaption(const std::string& caption, Poster poster) {
        QObject::connect(&Dialog().m_Progress, &CTextProgressCtrl::CaptionChanged,
                         [this, caption, poster, done = false](const QString& text) mutable {
                             if (!done && text.toStdString() == caption) {
                                 done = true;
                                 poster(Dialog());
                             }
                         });
    }

    // Lets the event loop deliver whatever is still queued, as the window's loop does once
    // the click handler has returned.
    static void DeliverQueued() {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    bool Contains(const std::string& caption) const {
        return std::find(m_captions.begin(), m_captions.end(), caption) != m_captions.end();
    }

    std::vector<BYTE> Expected(DWORD lastWritten) {
        std::vector<BYTE> expected(8192, 0xFF);
        for (DWORD b = 0; b <= lastWritten; ++b)
            expected[b] = PatternByte(b);
        return expected;
    }
};

// The control case: the very input that a run drops does its work when no run is going on,
// so the cases below show the run dropping it, not input that never arrived.
TEST_F(WindowDuringRunTest, APostedClickOnEraseOutsideARunErases) {
    Click(IDC_BUTTON_PROGRAM);
    ASSERT_EQ(ChipFlash(), Expected(99));
    PostClick(Item(Dialog(), IDC_BUTTON_ERASE));
    DeliverQueued();
    EXPECT_EQ(ChipFlash(), std::vector<BYTE>(8192, 0xFF));
    EXPECT_EQ(Caption(), "Erase Ok");
}

struct DroppedInput {
    const char* name;
    Poster post;
};

// Each would change something if it were carried out: erase the chip, store another port,
// change a delay, open the window menu, open the help.
TEST_F(WindowDuringRunTest, InputGivenDuringProgramIsDroppedNotQueued) {
    const DroppedInput inputs[] = {
        {"click on Erase", [](DialogAccess& d) { PostClick(Item(d, IDC_BUTTON_ERASE)); }},
        {"Space on the focused Erase",
         [](DialogAccess& d) {
             Item(d, IDC_BUTTON_ERASE)->setFocus();
             PostKey(Item(d, IDC_BUTTON_ERASE), Qt::Key_Space, Qt::NoModifier, " ");
         }},
        {"Enter on the focused Auto",
         [](DialogAccess& d) {
             Item(d, IDC_BUTTON_AUTO)->setFocus();
             PostKey(Item(d, IDC_BUTTON_AUTO), Qt::Key_Return);
         }},
        {"click on Lpt2", [](DialogAccess& d) { PostClick(Item(d, IDC_RADIO_LPT2)); }},
        {"a digit typed in the Byte field",
         [](DialogAccess& d) {
             Item(d, IDC_EDIT_BYTE)->setFocus();
             PostKey(Item(d, IDC_EDIT_BYTE), Qt::Key_7, Qt::NoModifier, "7");
         }},
        {"right-click",
         [](DialogAccess& d) {
             QWidget* target = Item(d, IDC_BUTTON_VERIFY);
             QCoreApplication::postEvent(
                 target, new QContextMenuEvent(QContextMenuEvent::Mouse, QPoint(2, 2),
                                               target->mapToGlobal(QPoint(2, 2))));
         }},
        {"F1", [](DialogAccess& d) { PostKey(&d, Qt::Key_F1); }},
    };
    for (const DroppedInput& input : inputs) {
        SCOPED_TRACE(input.name);
        Dialog().OnButtonErase();
        m_captions.clear();
        m_boxes.Clear();
        const std::string profileBefore = m_config.ReadProfile();
        const QString byteField = qobject_cast<QLineEdit*>(Item(Dialog(), IDC_EDIT_BYTE))->text();
        tarvik::test::PopupChooser menus;
        tarvik::test::UrlRecorder urls;
        std::optional<QMetaObject::Connection> hook;
        bool posted = false;
        hook = QObject::connect(&Dialog().m_Progress, &CTextProgressCtrl::CaptionChanged,
                                [&](const QString& text) {
                                    if (!posted && text == "Program Flash 50%") {
                                        posted = true;
                                        input.post(Dialog());
                                    }
                                });

        Click(IDC_BUTTON_PROGRAM);
        DeliverQueued();
        QObject::disconnect(*hook);

        ASSERT_TRUE(posted);
        EXPECT_EQ(ChipFlash(), Expected(99)) << "the chip keeps what Program wrote";
        EXPECT_EQ(Caption(), "Program Flash Ok");
        EXPECT_FALSE(Contains("Erase"));
        EXPECT_FALSE(Contains("Erase Ok"));
        EXPECT_EQ(m_config.ReadProfile(), profileBefore);
        EXPECT_EQ(qobject_cast<QLineEdit*>(Item(Dialog(), IDC_EDIT_BYTE))->text(), byteField);
        EXPECT_TRUE(menus.Menus().empty());
        EXPECT_TRUE(urls.Urls().empty());
        EXPECT_TRUE(Boxes().empty());
        EXPECT_TRUE(Dialog().isVisible());
    }
}

// After the run the window takes input again.
TEST_F(WindowDuringRunTest, InputAfterTheRunWorksAgain) {
    AtCaption("Program Flash 50%", [](DialogAccess& d) { PostClick(Item(d, IDC_BUTTON_ERASE)); });
    Click(IDC_BUTTON_PROGRAM);
    DeliverQueued();
    ASSERT_EQ(ChipFlash(), Expected(99));
    PostClick(Item(Dialog(), IDC_BUTTON_ERASE));
    DeliverQueued();
    EXPECT_EQ(ChipFlash(), std::vector<BYTE>(8192, 0xFF));
}

struct StopCase {
    const char* name;
    Poster post;
};

const StopCase kStops[] = {
    {"Escape on the focused Program",
     [](DialogAccess& d) { PostKey(Item(d, IDC_BUTTON_PROGRAM), Qt::Key_Escape); }},
    {"Escape in a delay field",
     [](DialogAccess& d) {
         Item(d, IDC_EDIT_BIT)->setFocus();
         PostKey(Item(d, IDC_EDIT_BIT), Qt::Key_Escape);
     }},
    {"the close box", [](DialogAccess& d) { QCoreApplication::postEvent(&d, new QCloseEvent); }},
    {"SIGTERM", [](DialogAccess&) { std::raise(SIGTERM); }},
    {"SIGINT", [](DialogAccess&) { std::raise(SIGINT); }},
};

// Program at 50 % is byte 50: the request arrives while its caption is shown, so the write
// of byte 51 is the next instruction and never goes out.
TEST_F(WindowDuringRunTest, EscapeOrCloseStopsAtTheNextInstructionReleasesAndEnds) {
    for (const StopCase& stop : kStops) {
        SCOPED_TRACE(stop.name);
        platform::ui::QuitOnSignals quitOnSignals; // as the program runs: signals close it
        m_dialog.reset();
        m_captions.clear();
        Dialog().OnButtonErase();
        LoadPattern(99);
        m_captions.clear();
        AtCaption("Program Flash 50%", stop.post);

        Click(IDC_BUTTON_PROGRAM);

        EXPECT_EQ(ChipFlash(), Expected(50));
        EXPECT_TRUE(m_adapter.Sck());
        EXPECT_TRUE(m_adapter.Reset()) << "the chip runs again";
        EXPECT_TRUE(m_adapter.Mosi());
        EXPECT_FALSE(Contains("Program Flash Ok"));
        EXPECT_EQ(Caption(), "Program Flash 50%");
        EXPECT_FALSE(Dialog().isVisible()) << "the window has ended";
        EXPECT_EQ(Dialog().result(), IDCANCEL);
        EXPECT_EQ(Dialog().m_nDelayByte, 1u);
        EXPECT_TRUE(Boxes().empty());
    }
}

// Read Chip to File stopped halfway: the byte whose caption shows 50 % (byte 4096) is the
// last one read, the chip runs again, the window ends, and no file, not even part of one,
// is left behind.
TEST_F(WindowDuringRunTest, AStopDuringReadChipToFileReleasesTheChipAndWritesNoFile) {
    for (const StopCase& stop : kStops) {
        SCOPED_TRACE(stop.name);
        platform::ui::QuitOnSignals quitOnSignals;
        m_dialog.reset();
        Dialog();
        m_captions.clear();
        Chip().ClearCounters();
        tarvik::test::TemporaryFolder folder("tarvik-stopped-read");
        platform::ui::ScriptedFileDialogPresenter files;
        files.Choose(folder / "chip.rom");
        AtCaption("Read Flash 50%", stop.post);
        {
            tarvik::test::PopupChooser menu("&Read Chip to File...");
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    Dialog().mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&Dialog(), &click);
        }
        EXPECT_EQ(Chip().Counters().instructions, 1u + 4u + 4097u) << "a read after the stop";
        EXPECT_TRUE(m_adapter.Sck());
        EXPECT_TRUE(m_adapter.Reset()) << "the chip runs again";
        EXPECT_TRUE(m_adapter.Mosi());
        EXPECT_FALSE(Contains("Read Flash Ok"));
        EXPECT_EQ(Caption(), "Read Flash 50%");
        EXPECT_FALSE(Dialog().isVisible()) << "the window has ended";
        EXPECT_EQ(Dialog().result(), IDCANCEL);
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
        EXPECT_TRUE(Boxes().empty());
    }
}

// A stop during Auto's erase: the erase's own run ends as usual if it has no instruction
// left, and none of the later steps begins.
TEST_F(WindowDuringRunTest, EscapeDuringAutoEndsBeforeTheNextStep) {
    AtCaption("Erase", [](DialogAccess& d) { PostKey(&d, Qt::Key_Escape); });
    Click(IDC_BUTTON_PROGRAM); // something to erase
    m_captions.clear();
    Click(IDC_BUTTON_AUTO);
    EXPECT_FALSE(Contains("Blank Check"));
    EXPECT_FALSE(Contains("Program Flash"));
    EXPECT_EQ(ChipFlash(), Expected(99)) << "stopped before Chip Erase went out";
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_FALSE(Dialog().isVisible());
}

// Input given after the last instruction of a run, while it finishes: still the run's.
// Program's last caption (byte 99 shows 99 %) comes after its last instruction.
TEST_F(WindowDuringRunTest, InputAfterTheLastInstructionIsStillTheRuns) {
    AtCaption("Program Flash 99%", [](DialogAccess& d) { PostClick(Item(d, IDC_BUTTON_ERASE)); });
    Click(IDC_BUTTON_PROGRAM);
    DeliverQueued();
    EXPECT_EQ(ChipFlash(), Expected(99)) << "the click on Erase was dropped";
    EXPECT_EQ(Caption(), "Program Flash Ok");

    AtCaption("Verify Flash 99%", [](DialogAccess& d) { PostKey(&d, Qt::Key_Escape); });
    Click(IDC_BUTTON_VERIFY);
    EXPECT_EQ(Caption(), "Verfify Ok") << "the run had nothing left to stop";
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_EQ(Dialog().result(), IDCANCEL);
}

// The window paints and runs its timers while Program runs, on the virtual clock: the
// requests made at 50 % are answered before the run is over.
TEST_F(WindowDuringRunTest, TheWindowRepaintsAndRunsItsTimersDuringARun) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++paints;
            return false;
        }
    } counter;
    QWidget* field = Item(Dialog(), IDC_EDIT_BIT);
    field->installEventFilter(&counter);
    DeliverQueued();
    int paintsBefore = -1;
    int paintsAtEnd = -1;
    bool timerRan = false;
    bool timerRanDuringRun = false;
    AtCaption("Program Flash 50%", [&](DialogAccess&) {
        paintsBefore = counter.paints;
        field->update(); // as the desktop asks after a window was uncovered
        QTimer::singleShot(0, [&] { timerRan = true; });
    });
    AtCaption("Program Flash Ok", [&](DialogAccess&) {
        paintsAtEnd = counter.paints;
        timerRanDuringRun = timerRan;
    });
    Click(IDC_BUTTON_PROGRAM);
    EXPECT_GT(paintsAtEnd, paintsBefore);
    EXPECT_TRUE(timerRanDuringRun);
    field->removeEventFilter(&counter);
}

// Slicing a wait to keep the window alive changes neither its length nor how it counts.
TEST_F(WindowDuringRunTest, WaitsKeepTheirLengthWhileTheWindowIsKeptAlive) {
    m_clock->ClearSleeps();
    const std::uint64_t start = m_clock->NowMicroseconds();
    Click(IDC_BUTTON_ERASE);
    EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{200, 200, 200, 200, 10, 200, 200, 200, 200}));
    EXPECT_GE(m_clock->NowMicroseconds() - start, 1'610'000u);
}

} // namespace
