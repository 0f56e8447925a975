#include "platform/AtomicFile.h"
#include "platform/Profile.h"
#include "platform/TemporaryFiles.h"

#include "tests/support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tarvik::test::ScopedConfigHome;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Temporary names from a known list, so that a test can plant something at each of them.
class KnownNames {
public:
    explicit KnownNames(std::vector<std::string> suffixes) : m_suffixes(std::move(suffixes)) {
        platform::SetTemporaryNameSource([this] {
            const std::string next = m_next < m_suffixes.size() ? m_suffixes[m_next] : "last";
            ++m_next;
            return next;
        });
    }
    ~KnownNames() { platform::SetTemporaryNameSource({}); }
    KnownNames(const KnownNames&) = delete;
    KnownNames& operator=(const KnownNames&) = delete;

private:
    std::vector<std::string> m_suffixes;
    std::size_t m_next = 0;
};

class AtomicFileTest : public ::testing::Test {
protected:
    ScopedConfigHome home;
    fs::path Dir() const { return home.Dir(); }

    // Links at the temporary names the next write will try first, each to a victim file
    // of its own outside the folder's business; returns the victims.
    std::vector<fs::path> PlantLinks(const std::string& targetName,
                                     const std::vector<std::string>& suffixes) {
        std::vector<fs::path> victims;
        fs::create_directories(Dir() / "elsewhere");
        for (const std::string& suffix : suffixes) {
            const fs::path victim = Dir() / "elsewhere" / ("victim-" + suffix);
            std::ofstream(victim) << "precious " << suffix;
            fs::create_symlink(victim, Dir() / ("." + targetName + "." + suffix + ".tmp"));
            victims.push_back(victim);
        }
        return victims;
    }
};

TEST_F(AtomicFileTest, ALinkPlantedAtATemporaryNameIsNeverWrittenThrough) {
    const std::vector<std::string> planted{"aaaa", "bbbb", "cccc"};
    const std::vector<fs::path> victims = PlantLinks("chip.hex", planted);
    const fs::path target = Dir() / "chip.hex";
    std::ofstream(target) << "old";
    KnownNames names(planted);

    EXPECT_EQ(platform::WriteFileAtomically(target.string(), "new contents"), 0);
    EXPECT_EQ(Read(target), "new contents");
    for (std::size_t i = 0; i < victims.size(); ++i) {
        EXPECT_EQ(Read(victims[i]), "precious " + planted[i]);
        EXPECT_TRUE(fs::is_symlink(Dir() / (".chip.hex." + planted[i] + ".tmp")));
    }
    EXPECT_FALSE(fs::exists(Dir() / ".chip.hex.last.tmp")) << "the name used was renamed";
}

TEST_F(AtomicFileTest, TheProfileIsWrittenThroughTheSameHelper) {
    const std::string name = fs::path(platform::ProfilePath()).filename().string();
    const std::vector<std::string> planted{"p1", "p2"};
    const std::vector<fs::path> victims = PlantLinks(name, planted);
    KnownNames names(planted);

    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 2));
    EXPECT_EQ(GetProfileInt("S8535", "LPT PORT", 0), 2u);
    EXPECT_EQ(Read(victims[0]), "precious p1");
    EXPECT_EQ(Read(victims[1]), "precious p2");
}

TEST_F(AtomicFileTest, ANewFileIsPrivateAndAReplacedOneKeepsItsMode) {
    const fs::path fresh = Dir() / "fresh";
    const fs::path kept = Dir() / "kept";
    std::ofstream(kept) << "old";
    ASSERT_EQ(::chmod(kept.c_str(), 0644), 0);
    ASSERT_EQ(platform::WriteFileAtomically(fresh.string(), "x"), 0);
    ASSERT_EQ(platform::WriteFileAtomically(kept.string(), "y"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(AtomicFileTest, ASharedNewFileTakesTheUmaskAndAReplacedOneStillKeepsItsMode) {
    const mode_t mask = ::umask(027);
    const fs::path fresh = Dir() / "image.hex";
    const fs::path kept = Dir() / "kept.hex";
    std::ofstream(kept) << "old";
    const bool madePrivate = ::chmod(kept.c_str(), 0600) == 0;
    const int freshError =
        platform::WriteFileAtomically(fresh.string(), "x", platform::NewFile::Shared);
    const int keptError =
        platform::WriteFileAtomically(kept.string(), "y", platform::NewFile::Shared);
    ::umask(mask);
    ASSERT_TRUE(madePrivate);
    ASSERT_EQ(freshError, 0);
    ASSERT_EQ(keptError, 0);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Read(kept), "y");
}

TEST_F(AtomicFileTest, AFailedReplaceLeavesTheOldFileAndNoTemporaryFile) {
    // A folder at the target: the rename fails after the whole file was written.
    const fs::path target = Dir() / "state";
    fs::create_directories(target / "inside");
    EXPECT_NE(platform::WriteFileAtomically(target.string(), "new"), 0);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"state"});

    // A file where a folder should be: nothing can be created at all.
    std::ofstream(Dir() / "plain") << "old";
    EXPECT_EQ(platform::WriteFileAtomically((Dir() / "plain" / "x").string(), "new"), ENOTDIR);
    EXPECT_EQ(Read(Dir() / "plain"), "old");
    EXPECT_EQ(platform::RegisteredTemporaryFiles(), 0);
}

// Only a file is replaced: a rename over a FIFO (or a device node) would put a file in its
// place. The node stays, and no temporary file is left beside it.
TEST_F(AtomicFileTest, AFifoInTheTargetsPlaceIsNeverReplaced) {
    const fs::path fifo = Dir() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(platform::WriteFileAtomically(fifo.string(), "new", platform::NewFile::Shared),
              EEXIST);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"pipe"});
}

TEST_F(AtomicFileTest, AnUncommittedFileIsRegisteredUntilItGoes) {
    const fs::path target = Dir() / "received";
    std::ofstream(target) << "old";
    {
        platform::AtomicFile file;
        ASSERT_TRUE(file.Create(target.string()));
        ASSERT_TRUE(file.Write("part", 4));
        EXPECT_EQ(platform::RegisteredTemporaryFiles(), 1);
        EXPECT_TRUE(fs::exists(file.TemporaryPath()));
        // What a signal handler does: the file goes, the target stays.
        platform::RemoveTemporaryFiles();
        EXPECT_FALSE(fs::exists(file.TemporaryPath()));
    }
    EXPECT_EQ(platform::RegisteredTemporaryFiles(), 0);
    EXPECT_EQ(Read(target), "old");
    EXPECT_EQ(Names(Dir()), std::vector<std::string>{"received"});
}

} // namespace

namespace {

// A write through a symbolic link replaces the file the link points at, however many links
// lead there, and creates it when it is not there yet; the link stays as it was.
TEST_F(AtomicFileTest, ALinkNamedAsTheTargetIsWrittenThrough) {
    fs::create_directories(Dir() / "real");
    std::ofstream(Dir() / "real/file") << "old";
    fs::create_symlink("real/file", Dir() / "one");
    fs::create_symlink(Dir() / "one", Dir() / "two");
    ASSERT_EQ(platform::WriteFileAtomically((Dir() / "two").string(), "new"), 0);
    EXPECT_EQ(Read(Dir() / "real/file"), "new");
    EXPECT_TRUE(fs::is_symlink(Dir() / "one"));
    EXPECT_TRUE(fs::is_symlink(Dir() / "two"));
    EXPECT_EQ(Names(Dir() / "real"), std::vector<std::string>{"file"}) << "no temporary file";

    fs::create_symlink("real/later", Dir() / "dangling");
    ASSERT_EQ(platform::WriteFileAtomically((Dir() / "dangling").string(), "first"), 0);
    EXPECT_EQ(Read(Dir() / "real/later"), "first");
    EXPECT_TRUE(fs::is_symlink(Dir() / "dangling"));

    fs::create_symlink("loop", Dir() / "loop");
    EXPECT_EQ(platform::WriteFileAtomically((Dir() / "loop").string(), "x"), ELOOP);
    EXPECT_TRUE(fs::is_symlink(Dir() / "loop"));
}

// As root, a replaced file stays its owner's, with its group and mode; a new file of the
// program's own in another user's folder is that user's.
TEST_F(AtomicFileTest, ARootWriteKeepsTheOwnerOfTheFileItReplaces) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const fs::path file = Dir() / "users";
    std::ofstream(file) << "old";
    ASSERT_EQ(::chown(file.c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    ASSERT_EQ(platform::WriteFileAtomically(file.string(), "new"), 0);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u);
    EXPECT_EQ(info.st_gid, 4343u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(Read(file), "new");

    const fs::path folder = Dir() / "home";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4343), 0);
    ASSERT_EQ(platform::WriteFileAtomically((folder / "own").string(), "x"), 0);
    ASSERT_EQ(
        platform::WriteFileAtomically((folder / "asked").string(), "x", platform::NewFile::Shared),
        0);
    ASSERT_EQ(::stat((folder / "own").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4242u) << "the program's own file, in the user's folder";
    EXPECT_EQ(info.st_gid, 4343u);
    ASSERT_EQ(::stat((folder / "asked").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "a file root asked for is root's, as any new file";
}

// What a program killed during a write leaves (".NAME.XXXXXXXXXX.tmp") is removed; a file
// being written by a live writer, the temporary files of another name and other files stay.
TEST_F(AtomicFileTest, LeftOverTemporaryFilesAreRemovedAndLiveOnesKept) {
    const std::string target = (Dir() / "chip.hex").string();
    for (const char* name :
         {".chip.hex.Ab3dEf9hIj.tmp", ".chip.hex.x.tmp", ".chip.hex.state.Qq.tmp",
          ".chip.hex.notes", "chip.hex.Ab3dEf9hIj.tmp", ".other.Ab3dEf9hIj.tmp"})
        std::ofstream(Dir() / name) << "left";
    fs::create_directory(Dir() / ".chip.hex.dir.tmp");
    fs::create_directory(Dir() / ".chip.hex.folder1.tmp");
    platform::AtomicFile live;
    ASSERT_TRUE(live.Create(target));
    const std::string liveName = fs::path(live.TemporaryPath()).filename().string();

    EXPECT_EQ(platform::RemoveStaleTemporaryFiles(target), 2);

    std::vector<std::string> expected = {".chip.hex.dir.tmp",
                                         ".chip.hex.folder1.tmp",
                                         ".chip.hex.notes",
                                         ".chip.hex.state.Qq.tmp",
                                         ".other.Ab3dEf9hIj.tmp",
                                         "chip.hex.Ab3dEf9hIj.tmp",
                                         liveName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(Dir()), expected);
    ASSERT_TRUE(live.Write("x", 1));
    EXPECT_TRUE(live.Commit()) << "the live file was left to its writer";
    EXPECT_EQ(Read(target), "x");
    EXPECT_EQ(platform::RemoveStaleTemporaryFiles((Dir() / "chip.hex.state").string()), 1);
}

} // namespace
