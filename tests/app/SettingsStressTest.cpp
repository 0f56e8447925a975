// The program's settings when the profile file is anything but a good profile: the window
// starts, takes the rules for missing values, never reports a failure of its own, and a
// later accepted edit of the delay fields is stored whenever the folder is writable.
#include "platform/Profile.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using tarvik::test::OrdinaryUser;
using tarvik::test::ScopedConfigHome;

constexpr const char* kRange = "Please enter an integer between 1 and 10.";
const std::string kGood = "[S8535]\nLPT PORT=1\nDELAY BIT=4\nDELAY BYTE=6\n";

std::string Binary(std::size_t size) {
    std::mt19937 random(8535);
    std::string bytes;
    while (bytes.size() < size)
        bytes += static_cast<char>(random() & 0xFF);
    return bytes;
}

struct SettingsCase {
    const char* name;
    std::function<void(const ScopedConfigHome& home)> make;
    bool asOrdinaryUser; // permission bits must apply
    bool notice;         // "LPT PORT" names none of 1 to 3: the first-run notice at start
    bool portOpen;       // "LPT PORT" reads 1: LPT1 opens
    UINT delayBit;       // as loaded at start
    UINT delayByte;
    bool writable; // a later accepted edit is stored
    std::vector<std::string> editBoxes;
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
    *os << c.name;
}

const SettingsCase kCases[] = {
    // name, file, as ordinary user, notice, port open, bit, byte, stored, boxes of the edits
    {"Missing", [](const auto&) {}, false, true, false, 1, 1, true, {}},
    {"Empty", [](const auto& home) { home.WriteProfile(""); }, false, true, false, 1, 1, true, {}},
    {"BinaryJunk",
     [](const auto& home) { home.WriteProfile(kGood + Binary(2048) + '\0'); },
     false,
     true,
     false,
     1,
     1,
     true,
     {}},
    {"DirectoryInItsPlace",
     [](const auto& home) { fs::create_directory(home.ProfilePath()); },
     false,
     true,
     false,
     1,
     1,
     false,
     {}},
    {"Unreadable",
     [](const auto& home) {
         home.WriteProfile(kGood);
         ::chmod(home.ProfilePath().c_str(), 0);
     },
     true,
     true,
     false,
     1,
     1,
     true,
     {}},
    {"UnwritableFolder",
     [](const auto& home) {
         home.WriteProfile(kGood);
         ::chmod(home.Dir().c_str(), 0500);
     },
     true,
     false,
     true,
     4,
     6,
     false,
     {}},
    {"UnwritableFolderWithoutAProfile",
     [](const auto& home) { ::chmod(home.Dir().c_str(), 0500); },
     true,
     true,
     false,
     1,
     1,
     false,
     {}},
    {"TenMegabytes",
     [](const auto& home) {
         std::string big = kGood;
         while (big.size() < 10 * 1024 * 1024)
             big += "DELAY BIT=9\r\n";
         home.WriteProfile(big);
     },
     false,
     true,
     false,
     1,
     1,
     true,
     {}},
    {"DuplicateSectionsAndKeys",
     [](const auto& home) {
         home.WriteProfile("[S8535]\nLPT PORT=1\nLPT PORT=3\nDELAY BIT=4\nDELAY BIT=8\n"
                           "[s8535]\nDELAY BYTE=9\n[S8535]\nLPT PORT=2\n");
     },
     false,
     false,
     true,
     4,
     1,
     true,
     {}},
    // The byte field still shows its limited 100 when the bit field is edited first.
    {"ValuesOutOfEveryRange",
     [](const auto& home) {
         home.WriteProfile("[S8535]\nLPT PORT=-1\nDELAY BIT=4294967295\n"
                           "DELAY BYTE=99999999999999999999\n");
     },
     false,
     true,
     false,
     100,
     100,
     true,
     {kRange}},
};

class SettingsStressTest : public WindowFixture,
                           public ::testing::WithParamInterface<SettingsCase> {};

TEST_P(SettingsStressTest, StartsByTheRulesAndStoresALaterEditWheneverItCan) {
    const SettingsCase& c = GetParam();
    c.make(m_config);
    OrdinaryUser user(m_config.Dir());
    if (c.asOrdinaryUser && !user.Active())
        GTEST_SKIP() << "cannot leave root's rights";

    DialogAccess& dlg = Start();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(Boxes().empty()) << "the start reported something: " << Boxes().front();
    EXPECT_EQ(m_modal.ShownDialogs().size(), c.notice ? 1u : 0u) << "first-run notice";
    EXPECT_EQ(dlg.m_Port.IsOpen(), c.portOpen);
    EXPECT_EQ(Button(1004)->isChecked(), c.portOpen);
    EXPECT_EQ(dlg.m_nDelayBit, c.delayBit);
    EXPECT_EQ(dlg.m_nDelayByte, c.delayByte);
    EXPECT_EQ(Edit(1008)->text().toStdString(), std::to_string(c.delayBit));
    EXPECT_EQ(Edit(1009)->text().toStdString(), std::to_string(c.delayByte));

    Paste(1008, "7");
    Paste(1009, "3");
    EXPECT_EQ(Boxes(), c.editBoxes);
    EXPECT_EQ(dlg.m_nDelayBit, 7u);
    EXPECT_EQ(dlg.m_nDelayByte, 3u);
    if (c.writable) {
        EXPECT_EQ(Stored("DELAY BIT"), "7");
        EXPECT_EQ(Stored("DELAY BYTE"), "3");
    } else {
        EXPECT_NE(Stored("DELAY BIT"), "7");
        EXPECT_NE(Stored("DELAY BYTE"), "3");
    }

    // The next start takes what was stored.
    m_dialog.reset();
    m_boxes.Clear();
    Start();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Dialog().m_nDelayBit, c.writable ? 7u : c.delayBit);
    EXPECT_EQ(Dialog().m_nDelayByte, c.writable ? 3u : c.delayByte);
}

INSTANTIATE_TEST_SUITE_P(Profiles, SettingsStressTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A delay above 10 can only come from a hand-edited profile: up to 100 it is shown and used
// as stored, beyond that it is limited to 100. The stored value itself is left alone.
using SettingsLimitTest = WindowFixture;

TEST_F(SettingsLimitTest, DelaysAboveTenAreUsedUpToAHundredAndLimitedBeyond) {
    struct Case {
        const char* stored;
        UINT loaded;
    };
    for (const Case& c : {Case{"11", 11}, Case{"50", 50}, Case{"100", 100}, Case{"101", 100},
                          Case{"5000", 100}, Case{"4294967295", 100}, Case{"-1", 100}}) {
        SCOPED_TRACE(c.stored);
        m_config.WriteProfile(std::string("[S8535]\nLPT PORT=1\nDELAY BIT=") + c.stored +
                              "\nDELAY BYTE=" + c.stored + "\n");
        Start();
        EXPECT_EQ(Dialog().m_nDelayBit, c.loaded);
        EXPECT_EQ(Dialog().m_nDelayByte, c.loaded);
        EXPECT_EQ(Edit(1008)->text().toStdString(), std::to_string(c.loaded));
        EXPECT_EQ(Edit(1009)->text().toStdString(), std::to_string(c.loaded));
        EXPECT_EQ(Stored("DELAY BIT"), c.stored);

        // An Erase waits by the loaded factor: four reset steps of 200 ms, 10 ms after the
        // erase and the four reset steps again, each times the factor.
        m_clock->ClearSleeps();
        Click(1000);
        const DWORD step = 200 * c.loaded;
        EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{step, step, step, step, 10 * c.loaded,
                                                         step, step, step, step}));
        EXPECT_EQ(Dialog().m_Progress.GetWindowText(), "Erase Ok");
        m_dialog.reset();
    }
}

} // namespace
