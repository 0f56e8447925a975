// The file a trace goes to: whatever the user names, a trace never stops the program for
// ever (a FIFO nobody reads, a reader that stops reading) nor overwrites one of the
// program's own files, and a write that fails is said, never a SIGPIPE.
#include "platform/TraceFile.h"
#include "platform/StopSignals.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::FileInUse;
using platform::TraceFile;

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A stop signal noted for one test, as the programs' handlers note it.
class NotedStopSignal {
public:
    NotedStopSignal() = default;
    ~NotedStopSignal() { platform::NoteStopSignal(0); }
    void Note() { platform::NoteStopSignal(SIGTERM); }
};

TEST(TraceFileTest, ARegularFileIsEmptiedAndWrittenAndAMissingOneCreated) {
    const tarvik::test::TemporaryFolder folder;
    for (const bool existing : {true, false}) {
        SCOPED_TRACE(existing ? "existing" : "new");
        const std::string path = folder / (existing ? "old.vcd" : "new.vcd");
        if (existing)
            Write(path, std::string(1000, 'x'));
        std::string error;
        auto trace = TraceFile::Open(path, {}, error);
        ASSERT_NE(trace, nullptr) << error;
        EXPECT_TRUE(trace->Write("#0\n"));
        EXPECT_TRUE(trace->Close());
        EXPECT_EQ(Contents(path), "#0\n");
    }
}

// A name that leads to a file the program uses, by any way (itself, a hard link, a
// symbolic link), is refused before the file loses a byte; a device named twice is not.
TEST(TraceFileTest, AFileInUseIsRefusedUnderEveryNameAndKeptWhole) {
    const tarvik::test::TemporaryFolder folder;
    const std::string input = folder / "in.rom";
    const std::string image = ":00000001FF\n";
    Write(input, image);
    ASSERT_EQ(::link(input.c_str(), (folder / "hard.rom").c_str()), 0);
    std::filesystem::create_symlink(input, folder / "soft.rom");
    const std::vector<FileInUse> inUse{{folder / "other", "another file"},
                                       {input, "the file the command reads"}};
    struct Case {
        std::string trace;
        std::string error;
    };
    const Case cases[] = {
        {input, "it is the file the command reads"},
        {folder / "hard.rom", "it is " + input + ", the file the command reads"},
        {folder / "soft.rom", "it is " + input + ", the file the command reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        std::string error;
        EXPECT_EQ(TraceFile::Open(c.trace, inUse, error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(Contents(input), image);
    }
    // An input that does not exist yet, which the trace would create: refused, and the file
    // it made is gone again.
    const std::string missing = folder / "missing.rom";
    std::string why;
    EXPECT_EQ(TraceFile::Open(missing, {{missing, "the file the command reads"}}, why), nullptr);
    EXPECT_EQ(why, "it is the file the command reads");
    EXPECT_FALSE(std::filesystem::exists(missing));

    std::string error;
    auto null = TraceFile::Open("/dev/null", {{"/dev/null", "the file to receive into"}}, error);
    ASSERT_NE(null, nullptr) << error;
    EXPECT_TRUE(null->Write("#0\n"));
    EXPECT_TRUE(null->Close());
}

TEST(TraceFileTest, AFifoThatNoProgramReadsIsRefusedAtOnce) {
    const tarvik::test::TemporaryFolder folder;
    const std::string fifo = folder / "lines.vcd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto opening = std::async(std::launch::async, [&] {
        std::string error;
        const bool opened = TraceFile::Open(fifo, {}, error) != nullptr;
        return std::make_pair(opened, error);
    });
    if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        // Free the open that hangs, so that the test can end and say so.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        opening.wait();
        ::close(reader);
        FAIL() << "the open waited for a reader";
    }
    const auto [opened, error] = opening.get();
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, "it is a FIFO that no program reads");
    std::string other;
    EXPECT_EQ(TraceFile::Open(folder.Path().string(), {}, other), nullptr);
    EXPECT_EQ(other, "Is a directory");
}

// A reader that holds the FIFO open and reads nothing: the writer waits (the pipe holds
// only so much) until a stop signal comes, then gives up and says why.
TEST(TraceFileTest, AWaitForAReaderThatReadsNothingEndsAtAStopSignal) {
    const tarvik::test::TemporaryFolder folder;
    const std::string fifo = folder / "lines.vcd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    auto trace = TraceFile::Open(fifo, {}, error);
    ASSERT_NE(trace, nullptr) << error;
    NotedStopSignal stop;
    const std::string text(4 * 1024 * 1024, '1');
    auto writing = std::async(std::launch::async, [&] { return trace->Write(text); });
    EXPECT_EQ(writing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the write did not wait for the reader";
    stop.Note();
    ASSERT_EQ(writing.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the stop signal did not end the wait";
    EXPECT_FALSE(writing.get());
    EXPECT_EQ(trace->Error(), "its reader took no more before the program was asked to stop");
    EXPECT_FALSE(trace->Close());
    ::close(reader);
}

// A reader that went away: the write fails with the reason, the program goes on, and no
// SIGPIPE is left waiting for it either.
TEST(TraceFileTest, AReaderThatWentAwayIsAFailedWriteNotTheEndOfTheProgram) {
    const tarvik::test::TemporaryFolder folder;
    const std::string fifo = folder / "lines.vcd";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    std::string error;
    auto trace = TraceFile::Open(fifo, {}, error);
    ASSERT_NE(trace, nullptr) << error;
    ::close(reader);
    EXPECT_FALSE(trace->Write("#0\n"));
    EXPECT_EQ(trace->Error(), "its reader went away");
    sigset_t pending;
    ASSERT_EQ(::sigpending(&pending), 0);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
    EXPECT_FALSE(trace->Close());
}

TEST(TraceFileTest, AFullDiskIsAFailedWriteWithItsReason) {
    struct stat full {};
    if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode))
        GTEST_SKIP() << "no /dev/full on this machine";
    std::string error;
    auto trace = TraceFile::Open("/dev/full", {}, error);
    ASSERT_NE(trace, nullptr) << error;
    EXPECT_FALSE(trace->Write("#0\n"));
    EXPECT_EQ(trace->Error(), "No space left on device");
    EXPECT_FALSE(trace->Close());
}

} // namespace
