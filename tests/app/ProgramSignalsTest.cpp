// The built program on the offscreen platform, ended by a signal while its window (or the
// first-run notice before it) is open: it ends as closing the window ends it, the simulated
// chip's state saved and its lock given up, the line trace closed, and it exits with 128 +
// the signal, as tarvik-cli does and as a shell reports a program the signal ended.
#include "platform/AtomicFile.h"
#include "platform/startup/SimulationSetup.h"
#include "sim/ChipStateFile.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A chip that is neither erased nor a fresh one, so that its state coming back whole shows.
sim::ChipContents ProgrammedChip() {
    sim::ChipContents chip;
    for (std::size_t b = 0; b < 8192; ++b) // the AT90S8535's flash
        chip.flash[b] = static_cast<std::uint8_t>((b * 37 + 11) ^ (b >> 8));
    return chip;
}

// Whether the process catches the signal, from the kernel's mask of caught signals.
bool Catches(qint64 pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// Waits until the program has taken the signal over from its default.
bool WaitUntilCaught(qint64 pid, int signal, std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!Catches(pid, signal)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QThread::msleep(10);
    }
    return true;
}

struct SignalCase {
    const char* name;
    int signal;
    int status;
    bool firstRun;     // no port chosen yet: the first-run notice is on screen
    bool closedStderr; // standard error a pipe nobody reads, the chip's state unreadable,
                       // so that the warning about it meets the closed pipe (SIGPIPE)
};

const SignalCase kSignals[] = {
    {"SIGTERM", SIGTERM, 143, false, false},
    {"SIGINT", SIGINT, 130, false, false},
    {"SIGHUP", SIGHUP, 129, false, false},
    {"SIGTERM on the first-run notice", SIGTERM, 143, true, false},
    {"SIGTERM after a warning into a closed pipe", SIGTERM, 143, false, true},
};

TEST(ProgramSignalsTest, ASignalEndsTheWindowCleanlyWithTheSignalsStatus) {
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const fs::path root = folder.path().toStdString();
        const fs::path config = root / "config";
        fs::create_directories(config);
        if (!c.firstRun)
            std::ofstream(config / "tarvik.INI")
                << "[S8535]\r\nLPT PORT=1\r\nDELAY BIT=1\r\nDELAY BYTE=1\r\n";
        const std::string state = (root / "state" / "chip.hex").string();
        const sim::ChipContents chip = ProgrammedChip();
        if (c.closedStderr) {
            fs::create_directories(root / "state");
            std::ofstream(state) << "not a chip\n";
        } else {
            ASSERT_TRUE(sim::SaveChipState(state, chip, platform::ReplaceFileAtomically).Ok());
        }
        const fs::path trace = root / "lines.vcd";

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "TARVIK_SIM_CHIP"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(config));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        QProcess program;
        program.setProcessEnvironment(environment);
        // As from an interactive shell: whatever this test was started with, the signals
        // reach the program with their default handling, which it then replaces.
        const bool closeStderr = c.closedStderr;
        program.setChildProcessModifier([closeStderr] {
            for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
                std::signal(signal, SIG_DFL);
            int ends[2];
            if (closeStderr && ::pipe(ends) == 0) { // `tarvik 2>&1 | head -0`
                ::dup2(ends[1], 2);
                ::close(ends[0]);
                ::close(ends[1]);
            }
        });
        program.start(QStringLiteral(TARVIK_PROGRAM),
                      {QString::fromStdString("--simulate=" + state),
                       QStringLiteral("--trace-lines"), QString::fromStdString(trace.string())});
        ASSERT_TRUE(program.waitForStarted(10000));
        ASSERT_TRUE(WaitUntilCaught(program.processId(), c.signal, std::chrono::seconds(15)));
        QThread::msleep(500); // the window (or a box) on screen
        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
        if (!program.waitForFinished(20000)) {
            program.kill();
            program.waitForFinished();
            FAIL() << "the program did not end on the signal";
        }

        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "killed by the signal";
        EXPECT_EQ(program.exitCode(), c.status) << program.readAllStandardError().toStdString();
        // The session ended: a program the signal had killed leaves the trace without even
        // its header, and without the closing time stamp.
        const std::string lines = ReadText(trace);
        EXPECT_NE(lines.find("$enddefinitions"), std::string::npos) << lines;
        EXPECT_EQ(lines.substr(lines.rfind('\n', lines.size() - 2) + 1, 1), "#") << lines;
        // The chip as it was, nothing half-written beside it, and free for the next program.
        sim::ChipContents after;
        ASSERT_TRUE(sim::LoadChipState(state, after).Ok());
        if (!c.closedStderr) {
            EXPECT_EQ(after, chip);
        }
        for (const auto& entry : fs::directory_iterator(root / "state"))
            EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
        SimulatedPcSession next(state);
        EXPECT_FALSE(next.InUse()) << next.InUseMessage();
        EXPECT_TRUE(next.Messages().empty()) << next.Messages();
    }
}

} // namespace
