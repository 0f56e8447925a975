// The simulated PC of --simulate as a session: the chip's state saved when an operation
// changed it, one program at a time on a state, and unreadable or unsavable state said in
// a box.
#include "app/SimulationStart.h"
#include "tests/app/DeviceOpsFixture.h"
#include "tests/support/ScopedConfigHome.h"

#include "base/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"
#include "platform/ui/QuitOnSignals.h"
#include "sim/ChipStateFile.h"

#include <QDialog>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

BYTE PatternByte(DWORD b) {
    return static_cast<BYTE>((b * 37 + 11) ^ (b >> 8));
}

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        m_config.WriteProfile("[S8535]\r\nLPT PORT=1\r\nDELAY BIT=1\r\nDELAY BYTE=1\r\n");
        platform::ui::InstallModalRunner([](QDialog&) { return 1; });
    }
    ~SessionTest() override { platform::ui::InstallModalRunner({}); }

    std::string Path() const { return m_config.Dir() + "/state/chip.hex"; }

    // The window on the session's PC runs Auto with bytes 0 to last of the pattern.
    static void RunAuto(SimulatedPcSession& session, DWORD last) {
        platform::ScopedMachine selected(session.Machine());
        DialogAccess dialog;
        dialog.Create();
        dialog.m_FlashImage.fill(0);
        for (DWORD b = 0; b <= last; ++b)
            dialog.m_FlashImage[b] = PatternByte(b);
        dialog.m_nLastAddress = last;
        dialog.m_bImageLoaded = TRUE;
        dialog.OnButtonAuto();
        EXPECT_EQ(dialog.m_Progress.GetWindowText(), "Verfify Ok");
    }

    tarvik::test::ScopedConfigHome m_config;
    platform::ScopedVirtualClock m_clock;
    platform::ui::RecordingPresenter m_boxes;
};

// A program killed after Auto (kill -9: no destructor, no save at the end) has already
// saved what Auto wrote, so the next start finds the programmed chip.
TEST_F(SessionTest, AKillAfterAutoLosesNothingAutoWrote) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SimulatedPcSession session(Path());
        RunAuto(session, 300);
        ::kill(::getpid(), SIGKILL);
        ::_exit(3); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    SimulatedPcSession next(Path());
    EXPECT_FALSE(next.InUse()) << "the lock went with the killed program";
    EXPECT_TRUE(next.Messages().empty()) << next.Messages();
    const sim::ChipContents& chip = next.Adapter().Chip().Contents();
    for (DWORD b = 0; b <= 301; ++b)
        ASSERT_EQ(chip.flash[b], b <= 300 ? PatternByte(b) : 0x00) << "byte " << b;
    EXPECT_EQ(chip.flash[302], 0xFF);
}

TEST_F(SessionTest, TheStateOnDiskFollowsEachOperationThatChangedTheChip) {
    SimulatedPcSession session(Path());
    ASSERT_FALSE(session.InUse());
    EXPECT_FALSE(fs::exists(Path() + ".state")) << "nothing was changed yet";
    RunAuto(session, 40);
    sim::ChipContents onDisk;
    ASSERT_TRUE(sim::LoadChipState(Path(), onDisk).Ok());
    EXPECT_EQ(onDisk, session.Adapter().Chip().Contents());
    EXPECT_EQ(onDisk.flash[40], PatternByte(40));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// A signal during Auto's Program stops it at the next instruction: the chip is released,
// and what was written up to then is on disk before the program has even ended.
TEST_F(SessionTest, ASignalDuringAutoStopsItAndTheStateOnDiskHasWhatItWrote) {
    platform::ui::QuitOnSignals quitOnSignals;
    SimulatedPcSession session(Path());
    platform::ScopedMachine selected(session.Machine());
    DialogAccess dialog;
    dialog.Create();
    dialog.m_FlashImage.fill(0);
    for (DWORD b = 0; b <= 99; ++b)
        dialog.m_FlashImage[b] = PatternByte(b);
    dialog.m_nLastAddress = 99;
    dialog.m_bImageLoaded = TRUE;
    bool raised = false;
    QObject::connect(&dialog.m_Progress, &CTextProgressCtrl::CaptionChanged,
                     [&](const QString& text) {
                         if (!raised && text == "Program Flash 50%") {
                             raised = true;
                             std::raise(SIGTERM);
                         }
                     });

    dialog.OnButtonAuto();

    ASSERT_TRUE(raised);
    EXPECT_EQ(quitOnSignals.Received(), SIGTERM);
    EXPECT_EQ(dialog.m_Progress.GetWindowText(), "Program Flash 50%");
    EXPECT_FALSE(dialog.isVisible()) << "the window has ended";
    EXPECT_TRUE(session.Adapter().Reset()) << "the chip runs again";
    sim::ChipContents onDisk;
    ASSERT_TRUE(sim::LoadChipState(Path(), onDisk).Ok());
    EXPECT_EQ(onDisk, session.Adapter().Chip().Contents());
    for (DWORD b = 0; b <= 50; ++b)
        ASSERT_EQ(onDisk.flash[b], PatternByte(b)) << "byte " << b;
    EXPECT_EQ(onDisk.flash[51], 0xFF) << "byte 51 was the next instruction";
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

// Each stop signal ends a run the same way, and the program then exits with 128 + the
// signal, as tarvik-cli does: the status says which signal ended it, after the chip was
// released and what the run wrote was saved.
TEST_F(SessionTest, EachStopSignalDuringAutoEndsCleanlyWithItsOwnStatus) {
    struct Case {
        const char* name;
        int signal;
        int status;
    };
    for (const Case& c : {Case{"SIGTERM", SIGTERM, 143}, Case{"SIGINT", SIGINT, 130},
                          Case{"SIGHUP", SIGHUP, 129}}) {
        SCOPED_TRACE(c.name);
        const std::string path = m_config.Dir() + "/state/" + c.name + ".hex";
        platform::ui::QuitOnSignals quitOnSignals;
        EXPECT_EQ(quitOnSignals.ExitStatus(0), 0) << "no signal yet";
        SimulatedPcSession session(path);
        platform::ScopedMachine selected(session.Machine());
        DialogAccess dialog;
        dialog.Create();
        dialog.m_FlashImage.fill(0);
        for (DWORD b = 0; b <= 99; ++b)
            dialog.m_FlashImage[b] = PatternByte(b);
        dialog.m_nLastAddress = 99;
        dialog.m_bImageLoaded = TRUE;
        bool raised = false;
        QObject::connect(&dialog.m_Progress, &CTextProgressCtrl::CaptionChanged,
                         [&](const QString& text) {
                             if (!raised && text == "Program Flash 50%") {
                                 raised = true;
                                 std::raise(c.signal);
                             }
                         });

        dialog.OnButtonAuto();

        ASSERT_TRUE(raised);
        EXPECT_EQ(quitOnSignals.ExitStatus(0), c.status);
        EXPECT_FALSE(dialog.isVisible()) << "the window has ended";
        EXPECT_TRUE(session.Adapter().Reset()) << "the chip runs again";
        sim::ChipContents onDisk;
        ASSERT_TRUE(sim::LoadChipState(path, onDisk).Ok());
        EXPECT_EQ(onDisk.flash[50], PatternByte(50));
        EXPECT_EQ(onDisk.flash[51], 0xFF) << "byte 51 was the next instruction";
        EXPECT_TRUE(session.End());
    }
}

TEST_F(SessionTest, ASecondProgramOnTheSameStateIsRefusedAndTouchesNothing) {
    std::optional<SimulatedPcSession> first(std::in_place, Path());
    RunAuto(*first, 20);
    const std::string hexBefore = ReadText(Path());
    const std::string stateBefore = ReadText(Path() + ".state");

    {
        SimulatedPcSession second(Path());
        EXPECT_TRUE(second.InUse());
        EXPECT_NE(second.InUseMessage().find(Path()), std::string::npos) << second.InUseMessage();
        EXPECT_NE(second.InUseMessage().find("process " + std::to_string(::getpid())),
                  std::string::npos)
            << second.InUseMessage();
        EXPECT_FALSE(second.Save());
        EXPECT_FALSE(StartSimulation(second)) << "the program ends (with status 1)";
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, second.InUseMessage());
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    }
    EXPECT_EQ(ReadText(Path()), hexBefore);
    EXPECT_EQ(ReadText(Path() + ".state"), stateBefore);

    // Once the first program has ended, the state is free again.
    first.reset();
    SimulatedPcSession later(Path());
    EXPECT_FALSE(later.InUse());
    EXPECT_EQ(later.Adapter().Chip().Contents().flash[20], PatternByte(20));
}

TEST_F(SessionTest, AStateThatCannotBeReadIsKeptAsideAndSaidInABox) {
    struct Case {
        const char* name;
        void (*plant)(const std::string& path);
        const char* reason;
    };
    const Case cases[] = {
        {"corrupt", [](const std::string& p) { std::ofstream(p) << "this is not Intel HEX\n"; },
         "not a record"},
        {"truncated", [](const std::string& p) { std::ofstream(p) << ":1000000012FFFFFFFFFFFF"; },
         "chip.hex:1"},
        {"binary",
         [](const std::string& p) {
             std::ofstream(p) << std::string("\x7f"
                                             "ELF\0\1",
                                             6);
         },
         "not a record"},
        {"huge", [](const std::string& p) { std::ofstream(p) << std::string(2u << 20, ':'); },
         "file too large"},
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, "not a regular file"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a corrupt state file",
         [](const std::string& p) { std::ofstream(p + ".state") << "lock=LB9\n"; },
         "unknown lock bit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvik::test::RemoveTree(m_config.Dir() + "/state");
        fs::create_directories(m_config.Dir() + "/state");
        c.plant(Path());
        const bool sideFile = fs::exists(Path() + ".state");
        const std::string bad = sideFile ? Path() + ".state" : Path();
        const auto before = fs::symlink_status(bad).type();
        m_boxes.Clear();
        {
            const auto start = std::chrono::steady_clock::now();
            SimulatedPcSession session(Path());
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            ASSERT_TRUE(StartSimulation(session));
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            const std::string& text = m_boxes.Boxes()[0].text;
            EXPECT_NE(text.find("starts erased"), std::string::npos) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
            EXPECT_NE(text.find(bad + ".unusable"), std::string::npos) << text;
            EXPECT_EQ(session.Adapter().Chip().Contents(), sim::ChipContents{});
        }
        EXPECT_EQ(fs::symlink_status(bad + ".unusable").type(), before) << "kept aside as it was";
        sim::ChipContents saved;
        EXPECT_TRUE(sim::LoadChipState(Path(), saved).Ok()) << "a fresh state took its place";
    }
}

// A device node named as the state (--simulate=/dev/null) stays where it is: shown on a node
// of the test's own, which only root can make.
TEST_F(SessionTest, ADeviceAsTheStateIsNeverMovedNorWrittenOver) {
    fs::create_directories(m_config.Dir() + "/state");
    if (::mknod(Path().c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        GTEST_SKIP() << "making a device node needs root: " << std::strerror(errno);
    m_boxes.Clear();
    {
        SimulatedPcSession session(Path());
        ASSERT_TRUE(StartSimulation(session));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_NE(m_boxes.Boxes()[0].text.find(Path() + " is a device"), std::string::npos)
            << m_boxes.Boxes()[0].text;
        RunAuto(session, 15);
    }
    EXPECT_EQ(fs::symlink_status(Path()).type(), fs::file_type::character);
    EXPECT_FALSE(fs::exists(Path() + ".unusable"));
    EXPECT_EQ(m_boxes.Boxes().size(), 1u) << "no failed save: nothing is saved";
}

// A trace that cannot be written is said alone: the warnings before it were shown already.
TEST_F(SessionTest, ATraceThatCannotBeWrittenIsTheLastFailureAlone) {
    fs::create_directories(m_config.Dir() + "/state");
    std::ofstream(Path()) << "garbage";
    SimulatedPcSession session(Path());
    ASSERT_NE(session.Messages().find("starts erased"), std::string::npos);
    const std::string trace = m_config.Dir() + "/no/such/folder/lines.vcd";
    EXPECT_FALSE(session.TraceLines(trace));
    EXPECT_EQ(session.LastFailure().rfind("Cannot write the line trace " + trace + ": ", 0), 0u)
        << session.LastFailure();
    EXPECT_EQ(session.LastFailure().find("starts erased"), std::string::npos);
    EXPECT_NE(session.Messages().find(session.LastFailure()), std::string::npos);
}

TEST_F(SessionTest, AFileKeptAsideEarlierIsNeverOverwritten) {
    fs::create_directories(m_config.Dir() + "/state");
    std::ofstream(Path() + ".unusable") << "kept last time";
    std::ofstream(Path()) << "garbage";
    { SimulatedPcSession session(Path()); }
    EXPECT_EQ(ReadText(Path() + ".unusable"), "kept last time");
    EXPECT_EQ(ReadText(Path() + ".unusable.2"), "garbage");
}

TEST_F(SessionTest, AFailedSaveIsSaidInABoxWithTheReason) {
    SimulatedPcSession session(Path());
    ASSERT_TRUE(StartSimulation(session));
    // A folder where the state file goes: every save of it fails.
    fs::create_directories(Path() + ".state/x");
    RunAuto(session, 10);
    ASSERT_FALSE(m_boxes.Boxes().empty());
    for (const auto& box : m_boxes.Boxes()) {
        EXPECT_NE(box.text.find("The simulated chip could not be saved: " + Path() + ".state"),
                  std::string::npos)
            << box.text;
        EXPECT_EQ(box.type, MB_ICONEXCLAMATION);
    }
    m_boxes.Clear();
    EXPECT_FALSE(session.End());
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_TRUE(fs::is_directory(Path() + ".state/x"));
    for (const auto& entry : fs::directory_iterator(m_config.Dir() + "/state"))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

} // namespace
