#include "platform/Profile.h"

#include "tests/support/ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarvik::test::ScopedConfigHome;

class ProfileTest : public ::testing::Test {
protected:
    ScopedConfigHome home;

    std::string Path() const { return home.ProfilePath(); }
    UINT Get(const char* key, int def = 0) const { return GetProfileInt("S8535", key, def); }
    std::filesystem::path Dir() const { return home.Dir(); }
    int FilesInDir() const {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Dir()))
            ++n;
        return n;
    }
};

TEST_F(ProfileTest, LivesInConfigHomeNamedAfterTheExecutable) {
    EXPECT_EQ(platform::ExecutableBaseName(), "tarvik_platform_tests");
    EXPECT_EQ(platform::ProfilePath(), home.Dir() + "/tarvik_platform_tests.INI");

    // A relative XDG_CONFIG_HOME is not a config home; ~/.config takes its place.
    std::string saved = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(platform::ProfileDirectory(), "/home/someone/.config");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(platform::ProfileDirectory(), "/home/someone/.config");
    ::setenv("HOME", saved.c_str(), 1);
}

TEST_F(ProfileTest, FirstWriteCreatesTheFileAndFolderAndReadsBack) {
    std::filesystem::remove_all(Dir());
    EXPECT_EQ(Get("LPT PORT"), 0u);
    EXPECT_EQ(Get("LPT PORT", 7), 7u);

    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 2));
    EXPECT_TRUE(WriteProfileInt("S8535", "DELAY BIT", 1));
    EXPECT_EQ(home.ReadProfile(), "[S8535]\nLPT PORT=2\nDELAY BIT=1\n");
    EXPECT_EQ(Get("LPT PORT"), 2u);
    EXPECT_EQ(Get("DELAY BIT"), 1u);

    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 3));
    EXPECT_EQ(home.ReadProfile(), "[S8535]\nLPT PORT=3\nDELAY BIT=1\n");
    EXPECT_EQ(FilesInDir(), 1) << "no temporary file may stay behind";
}

TEST_F(ProfileTest, WindowsFileKeepsEverythingElseAndItsLineEnds) {
    const std::string original = "; written on Windows\r\n"
                                 "[Other]\r\n"
                                 "LPT PORT=9\r\n"
                                 "\r\n"
                                 "[s8535]\r\n"
                                 "  Lpt Port = 1 \r\n"
                                 "; keep me\r\n"
                                 "DELAY BYTE=4\r\n"
                                 "\r\n"
                                 "[Tail]\r\n"
                                 "x=y";
    home.WriteProfile(original);

    // Sections and keys compare without case and blanks; [Other] does not count.
    EXPECT_EQ(Get("LPT PORT"), 1u);
    EXPECT_EQ(GetProfileInt("other", "lpt port", 0), 9u);
    EXPECT_EQ(Get("DELAY BYTE"), 4u);

    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 2));
    EXPECT_TRUE(WriteProfileInt("S8535", "DELAY BIT", 1));
    EXPECT_TRUE(WriteProfileInt("New", "K", -5));
    EXPECT_EQ(home.ReadProfile(), "; written on Windows\r\n"
                                  "[Other]\r\n"
                                  "LPT PORT=9\r\n"
                                  "\r\n"
                                  "[s8535]\r\n"
                                  "  Lpt Port =2\r\n"
                                  "; keep me\r\n"
                                  "DELAY BYTE=4\r\n"
                                  "DELAY BIT=1\r\n"
                                  "\r\n"
                                  "[Tail]\r\n"
                                  "x=y\r\n"
                                  "[New]\r\n"
                                  "K=-5\r\n");
    EXPECT_EQ(GetProfileInt("New", "K", 0), static_cast<UINT>(-5));
}

TEST_F(ProfileTest, FirstSectionAndFirstKeyWin) {
    home.WriteProfile("[S8535]\nLPT PORT=1\nLPT PORT=2\n[S8535]\nLPT PORT=3\nDELAY BIT=6\n");
    EXPECT_EQ(Get("LPT PORT"), 1u);
    EXPECT_EQ(Get("DELAY BIT"), 0u) << "a key of a later section of the same name is not seen";
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 2));
    EXPECT_EQ(home.ReadProfile(),
              "[S8535]\nLPT PORT=2\nLPT PORT=2\n[S8535]\nLPT PORT=3\nDELAY BIT=6\n");
}

TEST_F(ProfileTest, ValuesParseLikeWindows) {
    struct Case {
        const char* value;
        UINT expected;
    };
    const Case cases[] = {
        {"7", 7},          {" 7 ", 7}, {"\t+7", 7}, {"-1", 0xFFFFFFFFu}, {"7x", 7}, {"12 34", 12},
        {"0x10", 0},       {"x", 0},   {"+", 0},    {"4294967296", 0}, // 2^32 wraps
        {"4294967301", 5},                                             // 2^32 + 5
        {"", 99},                                                      // empty: absent, the default
        {"   ", 99},
    };
    for (const Case& c : cases) {
        home.WriteProfile(std::string("[S8535]\nDELAY BIT=") + c.value + "\n");
        EXPECT_EQ(Get("DELAY BIT", 99), c.expected) << "value \"" << c.value << "\"";
    }
}

TEST_F(ProfileTest, GarbageTextDoesNotConfuseTheReader) {
    home.WriteProfile("[[[\n=====\n[S8535\nLPT PORT=3\n]\n[S8535]DELAY BIT=4\n"
                      "LPT PORT\n=2\n;LPT PORT=1\n");
    // "[S8535" is no header, so nothing before "[S8535]" belongs to the section; the
    // header line's tail is not a key; "=2" has an empty key; the comment is skipped.
    EXPECT_EQ(Get("LPT PORT", 42), 42u);
    EXPECT_EQ(Get("DELAY BIT", 42), 42u);
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 1));
    EXPECT_EQ(Get("LPT PORT"), 1u);
    EXPECT_EQ(Get("DELAY BIT", 42), 42u);
}

TEST_F(ProfileTest, FilesThatAreNotProfilesHaveNoKeysAndAreKeptAsideByAWrite) {
    const std::string kept = Path() + platform::kUnusableSuffix;
    auto readKept = [&](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Binary: a header and a key, but NUL bytes around them.
    std::string binary("[S8535]\nLPT PORT=2\n\0\x01\x02\xFF", 23);
    home.WriteProfile(binary);
    EXPECT_EQ(Get("LPT PORT"), 0u);
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 3));
    EXPECT_EQ(home.ReadProfile(), "[S8535]\nLPT PORT=3\n");
    EXPECT_EQ(readKept(kept), binary);

    // Huge: a valid profile, followed by more than the size limit. The copy kept before
    // stays; this one takes the next number.
    std::string huge = "[S8535]\nLPT PORT=2\n" + std::string(platform::kMaxProfileBytes, ';');
    home.WriteProfile(huge);
    EXPECT_EQ(Get("LPT PORT"), 0u);
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 3));
    EXPECT_EQ(Get("LPT PORT"), 3u);
    EXPECT_EQ(readKept(kept), binary);
    EXPECT_EQ(readKept(kept + ".2"), huge);
    EXPECT_FALSE(std::filesystem::exists(kept + ".3"));
}

TEST_F(ProfileTest, SomethingElseAtThePathReadsAsAbsentWithoutBlocking) {
    // A FIFO would block a plain open for reading until a writer comes.
    ASSERT_EQ(::mkfifo(Path().c_str(), 0600), 0);
    EXPECT_EQ(Get("LPT PORT", 5), 5u);
    EXPECT_FALSE(WriteProfileInt("S8535", "LPT PORT", 3));
    std::filesystem::remove(Path());

    std::filesystem::create_directory(Path());
    EXPECT_EQ(Get("LPT PORT", 5), 5u);
    EXPECT_FALSE(WriteProfileInt("S8535", "LPT PORT", 3));
}

TEST_F(ProfileTest, UnwritableFolderMakesTheWriteFailQuietly) {
    // A regular file where the config folder should be: no one can create the profile.
    std::string blocker = home.Dir() + "/not-a-folder";
    std::ofstream(blocker) << "x";
    ::setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);
    EXPECT_FALSE(WriteProfileInt("S8535", "LPT PORT", 2));
    EXPECT_EQ(GetProfileInt("S8535", "LPT PORT", 0), 0u);
    ::setenv("XDG_CONFIG_HOME", home.Dir().c_str(), 1);

    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    home.WriteProfile("[S8535]\nLPT PORT=1\n");
    ::chmod(home.Dir().c_str(), 0500);
    EXPECT_FALSE(WriteProfileInt("S8535", "LPT PORT", 2));
    ::chmod(home.Dir().c_str(), 0700);
    EXPECT_EQ(Get("LPT PORT"), 1u);
    ::chmod(Path().c_str(), 0);
    EXPECT_EQ(Get("LPT PORT", 8), 8u) << "an unreadable file has no keys";
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 2)) << "it is kept aside";
    EXPECT_EQ(Get("LPT PORT"), 2u);
}

TEST_F(ProfileTest, WriteKeepsTheFileModeAndFollowsASymlink) {
    std::filesystem::path real = Dir() / "real.ini";
    std::ofstream(real) << "[S8535]\nLPT PORT=1\n";
    ::chmod(real.c_str(), 0640);
    std::filesystem::create_symlink(real, Path());

    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 3));
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(Get("LPT PORT"), 3u);
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

} // namespace

namespace {

// A profile kept elsewhere and linked in stays where it is, whether it is written, created
// through a link to nothing yet, or found unusable and kept aside: the link stays a link.
TEST_F(ProfileTest, AProfileThatIsALinkIsWrittenWhereItPoints) {
    namespace fs = std::filesystem;
    fs::create_directories(Dir() / "dotfiles");
    const fs::path real = Dir() / "dotfiles/tarvik.INI";
    fs::create_symlink(real, Path());
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 2));
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(Get("LPT PORT"), 2u);
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[S8535]\nLPT PORT=2\n");

    std::ofstream(real, std::ios::trunc | std::ios::binary) << std::string("bin\0ary", 7);
    EXPECT_TRUE(WriteProfileInt("S8535", "LPT PORT", 3));
    EXPECT_TRUE(fs::is_symlink(Path()));
    EXPECT_EQ(Get("LPT PORT"), 3u);
    EXPECT_TRUE(fs::exists(real.string() + platform::kUnusableSuffix)) << "kept beside the file";
    EXPECT_FALSE(fs::exists(Path() + platform::kUnusableSuffix));
}

} // namespace
