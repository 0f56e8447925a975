// The profile under stress: whatever stands at the profile's path, reading never fails and
// gives the rule's values, and a write stores the key whenever the folder is writable,
// keeping every byte the old file held.
#include "platform/Profile.h"

#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tarvik::test::OrdinaryUser;
using tarvik::test::ScopedConfigHome;

constexpr int kAbsent = 77; // the default passed to every read

// What a write leaves of the file that stood at the path before.
enum class OldFile {
    EditedInPlace, // the key is in the same file, every other byte kept
    SetAside,      // the old bytes are under <profile>.unusable, a fresh profile took over
    Untouched,     // the write was refused: the path holds what it held
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Junk(std::size_t size, bool withNul) {
    std::mt19937 random(12345);
    std::string junk;
    junk.reserve(size);
    while (junk.size() < size) {
        char c = static_cast<char>(random() & 0xFF);
        if (!withNul && c == '\0')
            c = '\x7F';
        junk += c;
    }
    return junk;
}

const std::string kValid = "[S8535]\nLPT PORT=2\nDELAY BYTE=3\n";

struct StressCase {
    const char* name;
    // Puts something at the path (or nothing), as the case says.
    std::function<void(const ScopedConfigHome& home)> make;
    // Permission bits must apply (root ignores them).
    bool asOrdinaryUser;
    UINT lptPort;   // what "LPT PORT" reads
    UINT delayBit;  // what "DELAY BIT" reads
    UINT delayByte; // what "DELAY BYTE" reads
    bool stored;    // whether a write of "DELAY BIT" is stored
    OldFile old;
};

void PrintTo(const StressCase& c, std::ostream* os) {
    *os << c.name;
}

void Write(const ScopedConfigHome& home, const std::string& bytes) {
    home.WriteProfile(bytes);
}

const StressCase kCases[] = {
    {"Missing", [](const auto&) {}, false, kAbsent, kAbsent, kAbsent, true, OldFile::EditedInPlace},
    {"MissingFolder", [](const auto& home) { fs::remove_all(home.Dir()); }, false, kAbsent, kAbsent,
     kAbsent, true, OldFile::EditedInPlace},
    {"Empty", [](const auto& home) { Write(home, ""); }, false, kAbsent, kAbsent, kAbsent, true,
     OldFile::EditedInPlace},
    {"BinaryJunk", [](const auto& home) { Write(home, kValid + Junk(4096, true)); }, false, kAbsent,
     kAbsent, kAbsent, true, OldFile::SetAside},
    {"HighBytesWithoutNul",
     [](const auto& home) { Write(home, Junk(4096, false) + "\n" + kValid); }, false, 2, kAbsent, 3,
     true, OldFile::EditedInPlace},
    {"DirectoryInItsPlace",
     [](const auto& home) {
         fs::create_directory(home.ProfilePath());
         std::ofstream(home.ProfilePath() + "/inside") << kValid;
     },
     false, kAbsent, kAbsent, kAbsent, false, OldFile::Untouched},
    {"Unreadable",
     [](const auto& home) {
         Write(home, kValid);
         ::chmod(home.ProfilePath().c_str(), 0);
     },
     true, kAbsent, kAbsent, kAbsent, true, OldFile::SetAside},
    {"UnwritableFolder",
     [](const auto& home) {
         Write(home, kValid);
         ::chmod(home.Dir().c_str(), 0500);
     },
     true, 2, kAbsent, 3, false, OldFile::Untouched},
    {"BinaryJunkInAnUnwritableFolder",
     [](const auto& home) {
         Write(home, kValid + Junk(100, true));
         ::chmod(home.Dir().c_str(), 0500);
     },
     true, kAbsent, kAbsent, kAbsent, false, OldFile::Untouched},
    {"TenMegabytes",
     [](const auto& home) {
         std::string big = kValid;
         while (big.size() < 10 * 1024 * 1024)
             big += "; a comment line that goes on and on and on\r\n";
         Write(home, big);
     },
     false, kAbsent, kAbsent, kAbsent, true, OldFile::SetAside},
    {"DuplicateSectionsAndKeys",
     [](const auto& home) {
         Write(home, "[S8535]\nLPT PORT=3\nlpt port=1\nDELAY BIT=4\n[s8535]\nLPT PORT=2\n"
                     "DELAY BYTE=9\n[ S8535 ]\nDELAY BIT=5\n");
     },
     false, 3, 4, kAbsent, true, OldFile::EditedInPlace},
    {"ValuesOutOfEveryRange",
     [](const auto& home) {
         Write(home, "[S8535]\nLPT PORT=-1\nDELAY BIT=4294967295\n"
                     "DELAY BYTE=99999999999999999999\n");
     },
     false, 0xFFFFFFFFu, 0xFFFFFFFFu, 1661992959u, true, OldFile::EditedInPlace},
};

class ProfileStressTest : public ::testing::TestWithParam<StressCase> {
protected:
    UINT Get(const char* key) const {
        return platform::GetPrivateProfileInt(home.ProfilePath(), "S8535", key, kAbsent);
    }
    std::string Kept() const { return home.ProfilePath() + platform::kUnusableSuffix; }

    ScopedConfigHome home;
};

TEST_P(ProfileStressTest, ReadsByTheRulesAndStoresWheneverTheFolderIsWritable) {
    const StressCase& c = GetParam();
    c.make(home);
    const std::string path = home.ProfilePath();
    const bool wasFile = fs::is_regular_file(path);
    const bool wasDirectory = fs::is_directory(path);
    std::string before;
    if (wasFile) {
        const auto mode = fs::status(path).permissions();
        fs::permissions(path, fs::perms::owner_read, fs::perm_options::add);
        before = ReadBytes(path);
        fs::permissions(path, mode);
    }

    {
        OrdinaryUser user(home.Dir());
        if (c.asOrdinaryUser && !user.Active())
            GTEST_SKIP() << "cannot leave root's rights";
        EXPECT_EQ(Get("LPT PORT"), c.lptPort);
        EXPECT_EQ(Get("DELAY BIT"), c.delayBit);
        EXPECT_EQ(Get("DELAY BYTE"), c.delayByte);

        EXPECT_EQ(platform::WritePrivateProfileInt(path, "S8535", "DELAY BIT", 7), c.stored);
        EXPECT_EQ(Get("DELAY BIT"), c.stored ? 7u : c.delayBit);
        // The write changes its own key only (a fresh profile holds nothing else).
        const bool fresh = c.old == OldFile::SetAside;
        EXPECT_EQ(Get("LPT PORT"), fresh ? UINT{kAbsent} : c.lptPort);
        EXPECT_EQ(Get("DELAY BYTE"), fresh ? UINT{kAbsent} : c.delayByte);

        // A second write goes into the file the first one left.
        EXPECT_EQ(platform::WritePrivateProfileInt(path, "S8535", "DELAY BYTE", 8), c.stored);
        if (c.stored) {
            EXPECT_EQ(Get("DELAY BIT"), 7u);
            EXPECT_EQ(Get("DELAY BYTE"), 8u);
        }
    }
    ::chmod(home.Dir().c_str(), 0700);

    switch (c.old) {
    case OldFile::EditedInPlace:
        EXPECT_FALSE(fs::exists(Kept()));
        if (wasFile && c.stored) {
            // Every line of the old file is still there, in its order.
            const std::string after = ReadBytes(path);
            std::size_t at = 0;
            std::istringstream lines(before);
            for (std::string line; std::getline(lines, line);) {
                if (line.find("DELAY") != std::string::npos)
                    continue; // the edited keys
                at = after.find(line, at);
                ASSERT_NE(at, std::string::npos) << "lost line: " << line;
            }
        }
        break;
    case OldFile::SetAside:
        ASSERT_TRUE(fs::exists(Kept()));
        fs::permissions(Kept(), fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(ReadBytes(Kept()), before) << "the old bytes are kept whole";
        EXPECT_LE(fs::file_size(path), 64u);
        break;
    case OldFile::Untouched:
        EXPECT_FALSE(fs::exists(Kept()));
        if (wasDirectory) {
            EXPECT_TRUE(fs::is_directory(path));
            EXPECT_EQ(ReadBytes(path + "/inside"), kValid);
        } else {
            EXPECT_EQ(ReadBytes(path), before);
        }
        break;
    }

    // No temporary file stays behind.
    for (const auto& entry : fs::directory_iterator(home.Dir()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Profiles, ProfileStressTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A file just below the size limit that a write would push beyond it: the reader would not
// take the grown file, so the setting starts a fresh one and the old file is kept aside.
TEST(ProfileLimitTest, AWriteThatWouldPassTheSizeLimitStartsAFreshProfile) {
    ScopedConfigHome home;
    std::string full = "[S8535]\nLPT PORT=2\n";
    full += std::string(platform::kMaxProfileBytes - full.size() - 1, ';') + "\n";
    ASSERT_EQ(full.size(), platform::kMaxProfileBytes);
    home.WriteProfile(full);
    const std::string path = home.ProfilePath();
    EXPECT_EQ(platform::GetPrivateProfileInt(path, "S8535", "LPT PORT", 0), 2u);

    EXPECT_TRUE(platform::WritePrivateProfileInt(path, "S8535", "DELAY BIT", 7));
    EXPECT_EQ(platform::GetPrivateProfileInt(path, "S8535", "DELAY BIT", 0), 7u);
    EXPECT_LE(fs::file_size(path), platform::kMaxProfileBytes);
    EXPECT_EQ(ReadBytes(path + platform::kUnusableSuffix), full);
}

} // namespace
