#include "platform/File.h"
#include "platform/ErrorCodes.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return (m_dir / name).string(); }

    static int CauseOfOpening(const std::string& path, UINT flags) {
        try {
            CFile file(path, flags);
            return CFileException::none;
        } catch (const CFileException& e) {
            return e.m_cause;
        }
    }

    tarvik::test::TemporaryFolder m_folder{"tarvik-file"};
    fs::path m_dir = m_folder.Path();
};

TEST_F(FileTest, WritesReadsAndMeasures) {
    {
        CFile out(Path("a.bin"), CFile::modeCreate | CFile::modeWrite);
        out.Write("hello world", 11);
    }
    CFile in(Path("a.bin"), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_EQ(in.GetLength(), 11u);
    char buffer[32] = {};
    EXPECT_EQ(in.Read(buffer, 5), 5u);
    EXPECT_EQ(in.Read(buffer + 5, 100), 6u);
    EXPECT_STREQ(buffer, "hello world");
    EXPECT_EQ(in.Read(buffer, 10), 0u);
}

TEST_F(FileTest, OpenFailuresCarryTheirCauseTextAndLastError) {
    const std::string missing = Path("missing.rom");
    EXPECT_EQ(CauseOfOpening(missing, CFile::modeRead), CFileException::fileNotFound);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CauseOfOpening(m_dir.string(), CFile::modeRead), CFileException::accessDenied);
    EXPECT_EQ(CauseOfOpening(Path("missing/dir/x"), CFile::modeCreate | CFile::modeWrite),
              CFileException::fileNotFound);
    try {
        CFile file(missing, CFile::modeRead);
    } catch (const CFileException& e) {
        EXPECT_EQ(e.GetErrorMessage(), missing + " was not found.");
    }
}

TEST_F(FileTest, UnreadableFileIsAccessDenied) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file; permission checks cannot be shown";
    std::ofstream(Path("secret")) << "x";
    chmod(Path("secret").c_str(), 0);
    EXPECT_EQ(CauseOfOpening(Path("secret"), CFile::modeRead), CFileException::accessDenied);
}

TEST_F(FileTest, ExclusiveOpenRefusesASecondExclusiveOpen) {
    std::ofstream(Path("x.rom")) << "x";
    CFile first(Path("x.rom"), CFile::modeRead | CFile::shareExclusive);
    EXPECT_EQ(CauseOfOpening(Path("x.rom"), CFile::modeRead | CFile::shareExclusive),
              CFileException::sharingViolation);
}

// What is read as a file's data must be a file: nothing else is opened for reading, and
// the refusal comes at once, also for a FIFO that nobody writes to.
TEST_F(FileTest, OnlyRegularFilesAreOpenedForReadingAndNothingBlocks) {
    ASSERT_EQ(::mkfifo(Path("fifo.rom").c_str(), 0600), 0);
    for (const std::string& path : {Path("fifo.rom"), std::string("/dev/zero"),
                                    std::string("/dev/urandom"), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        const auto start = std::chrono::steady_clock::now();
        CFileException error;
        CFile file;
        EXPECT_FALSE(file.Open(path, CFile::modeRead | CFile::shareExclusive, &error));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(error.m_cause, CFileException::notRegularFile);
        EXPECT_EQ(error.GetErrorMessage(), path + " is not a regular file.");
        EXPECT_FALSE(file.IsOpen());
    }
    // A device still takes what is written to it.
    CFile sink;
    EXPECT_TRUE(sink.Open("/dev/null", CFile::modeCreate | CFile::modeWrite));
}

// A FIFO written to is refused at once while no program reads it, with the pipe's own code
// (233) rather than ENXIO's "no such device"; with a reader it is opened and written.
TEST_F(FileTest, AFifoNobodyReadsIsRefusedAtOnceAsAPipeWithoutItsOtherEnd) {
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    CFile file;
    EXPECT_FALSE(file.Open(Path("pipe"), CFile::modeCreate | CFile::modeWrite));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PIPE_NOT_CONNECTED));
    EXPECT_EQ(platform::SystemErrorText(GetLastError()),
              "No process is on the other end of the pipe.");

    const int reader = ::open(Path("pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(file.Open(Path("pipe"), CFile::modeCreate | CFile::modeWrite));
    file.Write("abc", 3);
    char got[4] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 3);
    EXPECT_STREQ(got, "abc");
    ::close(reader);
}

// A file that another program holds is refused before anything of it is emptied, with the
// sharing violation (32) as the last error.
TEST_F(FileTest, CreatingAFileHeldElsewhereRefusesBeforeEmptyingIt) {
    std::ofstream(Path("held.bin")) << "keep me";
    const int holder = ::open(Path("held.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
    CFileException error;
    CFile file;
    EXPECT_FALSE(file.Open(Path("held.bin"),
                           CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    ::close(holder);
    std::ifstream in(Path("held.bin"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST_F(FileTest, CauseTextsNameTheFile) {
    struct Case {
        int cause;
        const char* text;
    };
    for (const Case& c : {Case{CFileException::genericException,
                               "An unknown error occurred while accessing /x/y.rom."},
                          Case{CFileException::badPath, "/x/y.rom contains an invalid path."},
                          Case{CFileException::accessDenied, "Access to /x/y.rom was denied."},
                          Case{CFileException::badSeek, "Seek failed on /x/y.rom"},
                          Case{CFileException::diskFull, "Disk full while accessing /x/y.rom."},
                          Case{CFileException::endOfFile,
                               "An attempt was made to access /x/y.rom past its end."}}) {
        CFileException e(c.cause, 0, "/x/y.rom");
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        char small[8];
        EXPECT_TRUE(e.GetErrorMessage(small, sizeof small));
        EXPECT_EQ(std::string(small), std::string(c.text).substr(0, 7));
    }
}

TEST_F(FileTest, RemoveDeletesAndReportsAMissingFile) {
    std::ofstream(Path("gone")) << "x";
    CFile::Remove(Path("gone"));
    EXPECT_FALSE(fs::exists(Path("gone")));
    EXPECT_THROW(CFile::Remove(Path("gone")), CFileException);
}

} // namespace
