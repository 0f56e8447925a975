// Test entry point for widget tests: one QApplication (offscreen platform) for the program.
#include <QApplication>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
    // The tests of what a signal does expect the program's start as a terminal gives it:
    // started in the background of a script, SIGINT would arrive here ignored, and the
    // program rightly keeps an ignored signal ignored.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, SIG_DFL);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
