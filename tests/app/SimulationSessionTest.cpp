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
#include <functional>
#include <iterator>
#include <map>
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

// Snapshot of a folder: every name with its kind, a link's text and a file's bytes.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto type = entry.symlink_status().type();
        std::string what = std::to_string(static_cast<int>(type));
        if (type == fs::file_type::symlink)
            what += " -> " + fs::read_symlink(entry.path()).string();
        else if (type == fs::file_type::regular)
            what += " " + ReadText(entry.path());
        entries[entry.path().lexically_relative(folder).string()] = what;
    }
    return entries;
}

// Only a regular file (or nothing yet) can hold the chip, also through a link: anything else
// (as root, --simulate=/dev/stdout once moved the system's link aside) is refused with a
// box before a lock, a side file or a kept-aside copy is made, and everything stays as it was.
TEST_F(SessionTest, AStatePathThatIsNotAFileIsRefusedBeforeAnythingIsMade) {
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        std::function<bool(const std::string& path)> plant; // false: cannot be made here
        const char* says;
    };
    const auto device = [](const std::string& p) {
        return ::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { return fs::create_directory(p); }, " is a folder"},
        {"a FIFO", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
         " is a FIFO"},
        {"a device node", device, " is a device"},
        {"a link to a device",
         [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; },
         " leads through a link to a device"},
        {"a link to standard output",
         [](const std::string& p) {
             return ::symlink("/proc/self/fd/1", p.c_str()) == 0 && !fs::is_regular_file(p);
         },
         " leads through a link to "},
        {"a link to a link to a folder",
         [](const std::string& p) {
             return fs::create_directory(p + ".d") &&
                    ::symlink((p + ".d").c_str(), (p + ".l").c_str()) == 0 &&
                    ::symlink((p + ".l").c_str(), p.c_str()) == 0;
         },
         " leads through a link to a folder"},
        {"a side file that is a FIFO",
         [](const std::string& p) {
             std::ofstream(p) << ":00000001FF\n";
             return ::mkfifo((p + ".state").c_str(), 0600) == 0;
         },
         ".state is a FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvik::test::RemoveTree(m_config.Dir() + "/state");
        fs::create_directories(m_config.Dir() + "/state");
        if (!c.plant(Path())) {
            EXPECT_FALSE(root) << "could not be made as root";
            continue; // a device node needs root
        }
        const auto before = Listing(m_config.Dir() + "/state");
        m_boxes.Clear();
        {
            SimulatedPcSession session(Path());
            EXPECT_EQ(session.Refused(), SimulatedPcSession::Refusal::UnusablePath);
            EXPECT_FALSE(session.Save());
            EXPECT_FALSE(StartSimulation(session)) << "the program ends (with status 2)";
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            const std::string& text = m_boxes.Boxes()[0].text;
            EXPECT_EQ(text.rfind("The simulated chip cannot be kept in " + Path() + ": ", 0), 0u)
                << text;
            EXPECT_NE(text.find(c.says), std::string::npos) << text;
            EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
        }
        EXPECT_EQ(Listing(m_config.Dir() + "/state"), before);
    }
}

// A link to a regular file is followed: the chip is read from and saved into the file it
// points at, and the lock and the side file are beside that file; the link stays a link.
TEST_F(SessionTest, AStatePathThatIsALinkToAFileIsWrittenThrough) {
    const fs::path elsewhere = m_config.Dir() + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directories(m_config.Dir() + "/state");
    ASSERT_EQ(::symlink((elsewhere / "real.hex").c_str(), Path().c_str()), 0) << "to nothing yet";
    {
        SimulatedPcSession session(Path());
        ASSERT_EQ(session.Refused(), SimulatedPcSession::Refusal::None) << session.RefusalMessage();
        EXPECT_EQ(SimulatedPcSession::LockPath(Path()),
                  (elsewhere / ".real.hex.tarvik-lock").string());
        RunAuto(session, 30);
    }
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_FALSE(fs::exists(Path() + ".state")) << "the side file is beside the file, not the link";
    sim::ChipContents onDisk;
    ASSERT_TRUE(sim::LoadChipState((elsewhere / "real.hex").string(), onDisk).Ok());
    EXPECT_EQ(onDisk.flash[30], PatternByte(30));
    // And read back through the link.
    SimulatedPcSession again(Path());
    EXPECT_EQ(again.Adapter().Chip().Contents(), onDisk);
}

// A side file that cannot be read takes the flash file beside it aside too, under the same
// number, in the layout of earlier versions (settings in the side file, the flash beside it)
// and in today's (the whole chip in the side file): the readable flash survives whole, and
// the chip that starts erased writes nothing over it.
TEST_F(SessionTest, ADamagedSideFileKeepsTheWholeStateAside) {
    sim::ChipContents programmed;
    for (DWORD b = 0; b < 8192; ++b)
        programmed.flash[b] = PatternByte(b);
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> plant;
    };
    const Case cases[] = {
        {"settings cut short beside a flash file",
         [&](const std::string& p) {
             ASSERT_TRUE(sim::SaveChipState(p, programmed, platform::ReplaceFileAtomically).Ok());
             std::ofstream(p + ".state", std::ios::trunc)
                 << "lock=\nfstrt=unprogrammed\neeprom=FF\n";
         }},
        {"a whole chip cut short",
         [&](const std::string& p) {
             ASSERT_TRUE(sim::SaveChipState(p, programmed, platform::ReplaceFileAtomically).Ok());
             const std::string side = ReadText(p + ".state");
             std::ofstream(p + ".state", std::ios::trunc) << side.substr(0, side.size() / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvik::test::RemoveTree(m_config.Dir() + "/state");
        fs::create_directories(m_config.Dir() + "/state");
        c.plant(Path());
        const std::string flash = ReadText(Path());
        const std::string side = ReadText(Path() + ".state");
        m_boxes.Clear();
        {
            SimulatedPcSession session(Path());
            ASSERT_TRUE(StartSimulation(session));
            ASSERT_EQ(m_boxes.Boxes().size(), 1u);
            EXPECT_NE(m_boxes.Boxes()[0].text.find("The files were kept as " + Path() +
                                                   ".unusable and " + Path() + ".state.unusable."),
                      std::string::npos)
                << m_boxes.Boxes()[0].text;
            EXPECT_EQ(session.Adapter().Chip().Contents(), sim::ChipContents{});
            RunAuto(session, 10);
        }
        EXPECT_EQ(ReadText(Path() + ".unusable"), flash);
        EXPECT_EQ(ReadText(Path() + ".state.unusable"), side);
        sim::ChipContents kept;
        ASSERT_TRUE(sim::LoadChipState(Path() + ".unusable", kept).Ok());
        EXPECT_EQ(kept.flash, programmed.flash) << "the whole program, readable";
        sim::ChipContents now;
        ASSERT_TRUE(sim::LoadChipState(Path(), now).Ok());
        EXPECT_EQ(now.flash[10], PatternByte(10)) << "what the window wrote after";
    }
}

// A session that changed nothing writes nothing: the files keep their bytes and their
// inodes (a save would have renamed new files into place), and a state that is not there
// is not made.
TEST_F(SessionTest, ASessionThatChangedNothingWritesNothing) {
    const auto inode = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    };
    {
        SimulatedPcSession fresh(Path());
        EXPECT_TRUE(fresh.End());
    }
    EXPECT_FALSE(fs::exists(Path()));
    EXPECT_FALSE(fs::exists(Path() + ".state"));

    { // the user's own program file as the state
        fs::create_directories(m_config.Dir() + "/state");
        std::ofstream(Path()) << ":0400000001020304F2\n:00000001FF\n";
    }
    const auto before = std::make_pair(inode(Path()), ReadText(Path()));
    {
        SimulatedPcSession session(Path());
        platform::ScopedMachine selected(session.Machine());
        DialogAccess dialog;
        dialog.Create();
        dialog.m_FlashImage.fill(0xFF);
        dialog.m_FlashImage[0] = 1;
        dialog.m_nLastAddress = 3;
        dialog.m_bImageLoaded = TRUE;
        EXPECT_EQ(dialog.OnButtonBlank(), FALSE);
        EXPECT_TRUE(session.End());
    }
    EXPECT_EQ(std::make_pair(inode(Path()), ReadText(Path())), before);
    EXPECT_FALSE(fs::exists(Path() + ".state"));
}

// Temporary files of a save that a kill cut short go when the next program takes the
// state; a program refused because another holds the state removes nothing.
TEST_F(SessionTest, TemporaryFilesOfAKilledSaveGoAtTheNextStart) {
    std::optional<SimulatedPcSession> first(std::in_place, Path());
    const std::string dir = m_config.Dir() + "/state/";
    std::ofstream(dir + ".chip.hex.Ab3dEf9hIj.tmp") << ":10000000";
    std::ofstream(dir + ".chip.hex.state.Zy8xWv7uTs.tmp") << "lock=";
    { SimulatedPcSession refused(Path()); }
    EXPECT_TRUE(fs::exists(dir + ".chip.hex.Ab3dEf9hIj.tmp"));
    first.reset();
    SimulatedPcSession next(Path());
    EXPECT_FALSE(fs::exists(dir + ".chip.hex.Ab3dEf9hIj.tmp"));
    EXPECT_FALSE(fs::exists(dir + ".chip.hex.state.Zy8xWv7uTs.tmp"));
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

// The state records its part; a session whose chip is another part keeps that state aside,
// as an unreadable one, with the flash copy that would else stand in for it, and starts
// with an erased chip of its own part, which it saves as that part.
TEST_F(SessionTest, AStateOfAnotherPartIsKeptAsideAndTheChipStartsErased) {
    struct SimChip {
        explicit SimChip(const char* value) { ::setenv("TARVIK_SIM_CHIP", value, 1); }
        ~SimChip() { ::unsetenv("TARVIK_SIM_CHIP"); }
    };
    {
        SimulatedPcSession session(Path());
        auto contents = session.Adapter().Chip().Contents();
        contents.flash.fill(0x00);
        session.Adapter().Chip().Memory().SetContents(contents);
        ASSERT_TRUE(session.End());
    }
    EXPECT_NE(ReadText(Path() + ".state").find("part=AT90S8535\n"), std::string::npos);

    SimChip chip("part=at90s2313");
    {
        SimulatedPcSession session(Path());
        EXPECT_NE(session.Messages().find(
                      "the state of an AT90S8535, not of the AT90S2313 in the socket"),
                  std::string::npos)
            << session.Messages();
        EXPECT_EQ(session.Adapter().Chip().Part().name, std::string("AT90S2313"));
        EXPECT_EQ(session.Adapter().Chip().Contents().flash[0], 0xFF);
        ASSERT_TRUE(session.End());
    }
    EXPECT_NE(ReadText(Path() + ".state.unusable").find("part=AT90S8535\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(Path() + ".unusable"));
    // An erased chip is what no files stand for: nothing changed, so nothing is saved.
    EXPECT_FALSE(fs::exists(Path() + ".state"));
    {
        SimulatedPcSession session(Path());
        auto contents = session.Adapter().Chip().Contents();
        contents.flash[0] = 0x12;
        session.Adapter().Chip().Memory().SetContents(contents);
        ASSERT_TRUE(session.End());
    }
    EXPECT_NE(ReadText(Path() + ".state").find("part=AT90S2313\n"), std::string::npos);
    {
        SimulatedPcSession session(Path()); // its own part's state loads
        EXPECT_EQ(session.Messages(), "");
        EXPECT_EQ(session.Adapter().Chip().Contents().flash[0], 0x12);
    }
}
