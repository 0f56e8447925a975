#include "platform/AtomicFile.h"
#include "platform/Profile.h"
#include "platform/TemporaryFiles.h"

#include "tests/support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>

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
