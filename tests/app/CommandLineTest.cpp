// The built program started from a shell on a machine without a display: --help, --version
// and a wrong option are answered without the toolkit ever looking for a display.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ProgramRun RunProgram(const QStringList& arguments,
                      QProcessEnvironment environment = QProcessEnvironment::systemEnvironment()) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TARVIK_PROGRAM), arguments);
    ProgramRun run;
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return run;
    }
    run.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = program.readAllStandardOutput().toStdString();
    run.err = program.readAllStandardError().toStdString();
    return run;
}

TEST(CommandLineTest, HelpAndVersionAnswerOnStandardOutputWithoutADisplay) {
    const ProgramRun help = RunProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(
                  "Usage: tarvik [--simulate[=STATE] [--trace-lines FILE]] [--help] [--version] "
                  "[HEXFILE]\n",
                  0),
              0u)
        << help.out;
    EXPECT_EQ(help.err, "");

    // The name and version, then the copyright, as Linux programs answer.
    const ProgramRun version = RunProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "tarvik 1.0.0.1\nCopyright (C) 2026 Tarvik developers\n");
    EXPECT_EQ(version.err, "");
}

TEST(CommandLineTest, AWrongArgumentPrintsTheUsageToStandardErrorAndEndsWithTwo) {
    struct Case {
        QStringList arguments;
        const char* first; // the first line on standard error
    };
    const Case cases[] = {
        {{"--bogus"}, "tarvik: unknown option '--bogus'\n"},
        {{"--simulate", "chip.rom", "other.rom"}, "tarvik: unexpected argument 'other.rom'\n"},
        {{"--help", "--bogus"}, "tarvik: unknown option '--bogus'\n"},
        {{"-platform"}, "tarvik: -platform needs a value\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProgramRun run = RunProgram(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        const std::string expected = std::string(c.first) + "Usage: tarvik ";
        EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    }
}

// The simulated chip's settings are read once the simulated PC exists: one that is not
// understood ends the program before its window opens.
TEST(CommandLineTest, ASimulatedChipSettingNotUnderstoodEndsWithTwo) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARVIK_SIM_CHIP"), QStringLiteral("socket=sideways"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    const ProgramRun run = RunProgram(
        {"-platform", "offscreen", "--simulate=" + folder.filePath("chip.hex")}, environment);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "tarvik: TARVIK_SIM_CHIP: 'socket=sideways' is not understood\n");
}

// A setting that is not understood, or a write time beyond a second, is refused before the
// simulated chip's state is looked at: no folder or lock is made for it, and a state that
// cannot be read is left where it is rather than kept aside.
TEST(CommandLineTest, ARefusedSimulatedChipSettingTouchesNoFile) {
    struct Case {
        const char* setting;
        const char* message;
    };
    const Case cases[] = {
        {"socket=sideways", "tarvik: TARVIK_SIM_CHIP: 'socket=sideways' is not understood\n"},
        {"flash-write-us=1000001", "tarvik: TARVIK_SIM_CHIP: 'flash-write-us=1000001' is more "
                                   "than a second (at most 1000000 microseconds)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir root(folder.path());
        ASSERT_TRUE(root.mkdir(QStringLiteral("unreadable")));
        const QString unreadable = root.filePath(QStringLiteral("unreadable/chip.hex"));
        {
            QFile file(unreadable);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a chip\n");
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVIK_SIM_CHIP"), QString::fromLatin1(c.setting));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        for (const QString& state : {root.filePath(QStringLiteral("new/chip.hex")), unreadable}) {
            const ProgramRun run =
                RunProgram({"-platform", "offscreen", "--simulate=" + state}, environment);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_EQ(run.err, c.message);
        }
        EXPECT_FALSE(root.exists(QStringLiteral("new")));
        EXPECT_EQ(QDir(root.filePath(QStringLiteral("unreadable")))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("chip.hex")});
        QFile file(unreadable);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("not a chip\n"));
    }
}

// A line trace that cannot be had ends the program at once, before its window opens and
// before the trace could empty a file: a FIFO that no program reads (the open does not wait
// for one), the simulated chip's own state, and the hex file the window is to open.
TEST(CommandLineTest, ALineTraceThatCannotBeWrittenEndsAtOnceAndEmptiesNothing) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fifo = folder.filePath("lines.vcd").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The flash as the session itself writes it, so that its save at the end keeps the bytes.
    const std::string kFlash = ":100000001234FFFFFFFFFFFFFFFFFFFFFFFFFFFFB8\r\n:00000001FF\r\n";
    const std::string kImage = ":020000000C94FF5E\n:00000001FF\n";
    const QString state = folder.filePath("chip.hex");
    const QString rom = folder.filePath("in.rom");
    for (const auto& [path, text] : {std::pair{state, kFlash}, std::pair{rom, kImage}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.c_str());
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    struct Case {
        QString trace;
        std::string reason;
    };
    const Case cases[] = {
        {QString::fromStdString(fifo), "it is a FIFO that no program reads"},
        {state, "it is the simulated chip's state"},
        {rom, "it is the hex file to open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace.toStdString());
        const ProgramRun run = RunProgram(
            {"-platform", "offscreen", "--simulate=" + state, "--trace-lines", c.trace, rom},
            environment);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "tarvik: Cannot write the line trace " + c.trace.toStdString() + ": " +
                               c.reason + "\n");
        for (const auto& [path, text] : {std::pair{state, kFlash}, std::pair{rom, kImage}}) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().toStdString(), text) << path.toStdString();
        }
    }
}

} // namespace
