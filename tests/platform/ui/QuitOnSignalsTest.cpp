// SIGINT, SIGTERM and SIGHUP end the window program as closing its windows does.
#include "platform/ui/QuitOnSignals.h"

#include "platform/StopSignals.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(QuitOnSignalsTest, EachSignalClosesEveryOpenDialogInnermostFirst) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        platform::ui::QuitOnSignals quit;
        QDialog window;
        QDialog box(&window);
        int boxResult = -1;
        QTimer::singleShot(0, &window, [&] {
            QTimer::singleShot(20, [signal] { std::raise(signal); });
            boxResult = box.exec(); // a box open over the window when the signal comes
        });
        QElapsedTimer clock;
        clock.start();
        const int windowResult = window.exec();
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(boxResult, QDialog::Rejected);
        EXPECT_EQ(windowResult, QDialog::Rejected);
        EXPECT_EQ(quit.Received(), signal);
        // Noted for any wait that holds the thread, such as one for a trace's slow reader.
        EXPECT_EQ(platform::StopSignalNoted(), signal);
        platform::NoteStopSignal(0);
    }
    // A dialog that opens after the signal (the window that was about to appear) closes too.
    {
        platform::ui::QuitOnSignals quit;
        std::raise(SIGTERM);
        QCoreApplication::processEvents();
        QDialog late;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(late.exec(), QDialog::Rejected);
        EXPECT_LT(clock.elapsed(), 1000);
    }
    // The signals' own handling is back: a handler of ours no longer sees them.
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// A signal ignored when the program started (nohup, a script's background job) stays
// ignored: the window goes on, and the signal's handling is as it was afterwards.
TEST(QuitOnSignalsTest, ASignalIgnoredAtTheStartStaysIgnored) {
    std::signal(SIGHUP, SIG_IGN);
    {
        platform::ui::QuitOnSignals quit;
        QDialog window;
        QTimer::singleShot(0, &window, [] { std::raise(SIGHUP); });
        QTimer::singleShot(200, &window, [&] { window.accept(); });
        EXPECT_EQ(window.exec(), QDialog::Accepted);
        EXPECT_EQ(quit.Received(), 0);
    }
    struct sigaction now {};
    ::sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}

} // namespace
