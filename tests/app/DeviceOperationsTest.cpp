#include "tests/app/DeviceOpsFixture.h"

#include "platform/ErrorCodes.h"
#include "platform/ui/FileDialog.h"
#include "sim/IntelHex.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Fixture = DeviceOpsFixture;

const char kNoDevicePrefix[] = "No device answers.";

// A healthy chip: each operation shows exactly its captions and sleeps exactly its waits;
// the read-backs add instructions (the chip counts them) but no wait.
TEST_F(Fixture, AHealthyChipKeepsCaptionsAndWaitsAndOnlyAddsTheReads) {
    struct Case {
        const char* name;
        int button;
        int lockRadio; // 0: none
        std::vector<std::string> captions;
        std::vector<DWORD> sleeps;
        unsigned instructions;
    };
    const std::vector<DWORD> reset = {200, 200, 200, 200};
    auto after = [&](std::vector<DWORD> waits) {
        std::vector<DWORD> all = reset;
        all.insert(all.end(), waits.begin(), waits.end());
        return all;
    };
    const Case cases[] = {
        // Enable, Chip Erase, then after the second reset sequence Enable again and the low
        // and high byte of word 0.
        {"Erase", 1000, 0, {"Erase", "Erase Ok"}, after({10, 200, 200, 200, 200}), 1 + 1 + 1 + 2},
        // Enable, then a write and a read for each of bytes 0 to 3.
        {"Program",
         1002,
         0,
         {"Program Flash", "Program Flash 0%", "Program Flash 33%", "Program Flash 66%",
          "Program Flash 100%", "Program Flash Ok"},
         after({4, 4, 4, 4}),
         1 + 4 * 2},
        // Enable, Write Lock Bits, Read Lock and Fuse Bits.
        {"Lock1", 1014, 1015, {"Lock 1 Bit", "Lock 1 Bit Ok"}, after({100}), 1 + 1 + 1},
        {"Lock2", 1014, 1016, {"Lock 2 Bit", "Lock 2 Bit Ok"}, after({100}), 1 + 1 + 1},
    };
    LoadPattern(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Chip().Memory().SetContents(sim::ChipContents{});
        if (c.lockRadio != 0)
            Click(c.lockRadio);
        Chip().ClearCounters();
        m_clock->ClearSleeps();
        m_captions.clear();
        Click(c.button);
        EXPECT_TRUE(Boxes().empty());
        EXPECT_EQ(Captions(), c.captions);
        EXPECT_EQ(m_clock->Sleeps(), c.sleeps);
        EXPECT_EQ(Chip().Counters().instructions, c.instructions);
        EXPECT_EQ(BarPos(), c.button == 1002 ? 4 : 1);
        EXPECT_TRUE(m_adapter.Reset());
    }
}

TEST_F(Fixture, BlankCheckOfAnErasedChipReadsEveryByte) {
    Dialog();
    Chip().ClearCounters();
    EXPECT_EQ(Dialog().OnButtonBlank(), TRUE);
    // Programming Enable and 8192 reads.
    EXPECT_EQ(Chip().Counters().instructions, 1u + 8192u);
    const auto percents = PercentCaptions("Blank Check ");
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), "Blank Check 0%");
    EXPECT_EQ(percents.back(), "Blank Check 99%");
    EXPECT_EQ(Captions().back(), "Blank Ok");
    EXPECT_EQ(BarPos(), 4096);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(Chip().InProgrammingMode());
}

TEST_F(Fixture, BlankCheckStopsAtTheFirstByteThatIsNotErased) {
    auto contents = Chip().Contents();
    contents.flash[0] = 0x3F;
    Chip().Memory().SetContents(contents);
    std::string captionDuringBox;
    int barDuringBox = -1;
    bool heldInResetDuringBox = false;
    m_boxes.OnShow([&](const auto&) {
        captionDuringBox = Caption();
        barDuringBox = BarPos();
        heldInResetDuringBox = !m_adapter.Reset();
    });
    EXPECT_EQ(Dialog().OnButtonBlank(), FALSE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Not Blank"});
    EXPECT_EQ(captionDuringBox, "Blank Check");
    EXPECT_EQ(barDuringBox, 0);
    EXPECT_TRUE(heldInResetDuringBox);
    // Released once the box was closed.
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_TRUE(m_adapter.Sck());
    EXPECT_TRUE(m_adapter.Mosi());
}

struct ProgramCase {
    DWORD last;
    DWORD bytesHandled;
    const char* lastProgramPercent;
    int programUpper;
    // Distinct percentages shown, each once: every value from 0 to the last.
    std::size_t percentCaptions;
};

class ProgramAndVerifyTest : public DeviceOpsFixture,
                             public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramAndVerifyTest, HandleWholeWordsUpToTheLastAddress) {
    const ProgramCase& c = GetParam();
    LoadPattern(c.last);
    Chip().ClearCounters();
    m_clock->ClearSleeps();
    Dialog().OnButtonProgram();
    EXPECT_EQ(Caption(), "Program Flash Ok");
    // Reset sequence, then one 4 ms wait per byte; each byte is written and read back.
    const auto sleeps = m_clock->Sleeps();
    ASSERT_EQ(sleeps.size(), 4u + c.bytesHandled);
    EXPECT_EQ(std::count(sleeps.begin() + 4, sleeps.end(), 4u), static_cast<long>(c.bytesHandled));
    EXPECT_EQ(Chip().Counters().instructions, 1u + 2 * c.bytesHandled);
    const auto flash = ChipFlash();
    for (DWORD b = 0; b < 8192; ++b) {
        const BYTE expected = b < c.bytesHandled ? Dialog().m_FlashImage[b] : 0xFF;
        ASSERT_EQ(flash[b], expected) << "byte " << b;
    }
    auto percents = PercentCaptions("Program Flash ");
    ASSERT_EQ(percents.size(), c.percentCaptions);
    for (std::size_t i = 1; i < percents.size(); ++i)
        EXPECT_LT(std::stoi(percents[i - 1].substr(14)), std::stoi(percents[i].substr(14)))
            << percents[i - 1] << " then " << percents[i];
    EXPECT_EQ(percents.back(), c.lastProgramPercent);
    int lower = -1;
    int upper = -1;
    Dialog().m_Progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, c.programUpper);
    EXPECT_EQ(BarPos(), static_cast<int>(c.bytesHandled));

    m_captions.clear();
    EXPECT_EQ(Dialog().OnButtonVerify(), TRUE);
    EXPECT_EQ(Caption(), "Verfify Ok");
    Dialog().m_Progress.GetRange(lower, upper);
    EXPECT_EQ(upper, c.programUpper + 1);
    EXPECT_EQ(PercentCaptions("Verify Flash ").back().substr(13),
              std::string(c.lastProgramPercent).substr(14));
    EXPECT_TRUE(Boxes().empty());
}

INSTANTIATE_TEST_SUITE_P(LastAddresses, ProgramAndVerifyTest,
                         ::testing::Values(ProgramCase{0, 2, "Program Flash 0%", 0, 1},
                                           ProgramCase{10, 12, "Program Flash 109%", 10, 12},
                                           ProgramCase{100, 102, "Program Flash 101%", 100, 102},
                                           ProgramCase{8190, 8192, "Program Flash 100%", 8190, 101},
                                           ProgramCase{8191, 8192, "Program Flash 99%", 8191,
                                                       100}));

TEST_F(Fixture, PercentDivisorIsSinglePrecision) {
    LoadPattern(10);
    Dialog().OnButtonProgram();
    const auto percents = PercentCaptions("Program Flash ");
    ASSERT_EQ(percents.size(), 12u);
    EXPECT_EQ(percents[0], "Program Flash 0%");
    EXPECT_EQ(percents[1], "Program Flash 9%"); // 1 / 0.1f is just below 10
    EXPECT_EQ(percents[11], "Program Flash 109%");
}

TEST_F(Fixture, VerifyReportsAMismatchInTheHighByteOfWord5) {
    LoadPattern(40);
    Dialog().OnButtonProgram();
    Dialog().m_FlashImage[11] ^= 0x01;
    m_captions.clear();
    std::string captionDuringBox;
    m_boxes.OnShow([&](const auto&) { captionDuringBox = Caption(); });
    EXPECT_EQ(Dialog().OnButtonVerify(), FALSE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Verify Error"});
    const auto percents = PercentCaptions("Verify Flash ");
    ASSERT_EQ(percents.size(), 11u); // bytes 0 to 10
    EXPECT_EQ(captionDuringBox, percents.back());
    EXPECT_TRUE(m_adapter.Reset());
}

// A bit of byte 0xAB (the high byte of word 0x55) no longer programs: Program shows the box
// while the chip is still held in reset, with the byte address and both values, then
// releases the chip; the caption of byte 0xAA stands and nothing after the byte is written.
// Auto stops there too.
TEST_F(Fixture, ProgramStopsAtTheFirstByteThatDoesNotReadBack) {
    constexpr DWORD kBad = 0xAB;
    ASSERT_EQ(PatternByte(kBad), 0xC2); // bit 0 clear, so the stuck bit shows
    const std::string kText =
        "Program Error at address 0x00AB: the chip holds 0xC3, the file 0xC2.\n\nThe chip may be "
        "locked (erase it first), or its writes need more time: raise the Byte delay.";
    LoadPattern(300);
    Chip().Memory().SetStuckBits(kBad, 0x01);
    std::string captionDuringBox;
    bool heldInResetDuringBox = false;
    m_boxes.OnShow([&](const auto&) {
        captionDuringBox = Caption();
        heldInResetDuringBox = !m_adapter.Reset();
    });
    Chip().ClearCounters();
    m_clock->ClearSleeps();
    Click(1002);
    ASSERT_EQ(Boxes(), std::vector<std::string>{kText});
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(captionDuringBox, "Program Flash 56%"); // byte 0xAA: 170 / 3.0
    EXPECT_EQ(Caption(), captionDuringBox);
    EXPECT_EQ(BarPos(), static_cast<int>(kBad));
    EXPECT_TRUE(heldInResetDuringBox);
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_TRUE(m_adapter.Sck());
    EXPECT_EQ(Chip().Counters().instructions, 1 + 2 * (kBad + 1));
    EXPECT_EQ(m_clock->Sleeps().size(), 4 + kBad + 1);
    const auto flash = ChipFlash();
    EXPECT_EQ(flash[kBad], 0xC3);
    for (DWORD b = kBad + 1; b < 8192; ++b)
        ASSERT_EQ(flash[b], 0xFF) << "byte " << b;

    m_boxes.Clear();
    m_captions.clear();
    Click(1007);
    ASSERT_EQ(Boxes(), std::vector<std::string>{kText});
    EXPECT_EQ(Caption(), "Program Flash 56%");
    for (const std::string& caption : Captions())
        EXPECT_EQ(caption.rfind("Verfy", 0), std::string::npos) << "Verify ran: " << caption;
}

// A boot loader placed first: its record comes before the application's, so the last
// address is the end of the boot loader, not of the last record, and every byte reaches
// the chip. (Bytes between the two that the file does not set are 0x00 in the image.)
TEST_F(Fixture, AFileWhoseRecordsDescendProgramsAndVerifiesEveryByte) {
    namespace H = hex_text;
    H::Bytes loader(16);
    H::Bytes application(32);
    for (std::size_t i = 0; i < loader.size(); ++i)
        loader[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (std::size_t i = 0; i < application.size(); ++i)
        application[i] = static_cast<std::uint8_t>(0x10 + i);
    const std::string path = m_config.Dir() + "/descending.rom";
    {
        std::ofstream file(path, std::ios::binary);
        file << H::Lines({H::Data(0x0200, loader),
                          H::Data(0x0000, H::Bytes(application.begin(), application.begin() + 16)),
                          H::Data(0x0010, H::Bytes(application.begin() + 16, application.end())),
                          H::End()});
    }
    platform::ui::ScriptedFileDialogPresenter files;
    files.Choose(path);
    Click(1012);
    ASSERT_EQ(Caption(), "Load Hex File Ok");
    EXPECT_EQ(Dialog().m_nLastAddress, 0x020Fu);

    Click(1007);
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(Caption(), "Verfify Ok");
    const auto flash = ChipFlash();
    for (std::size_t i = 0; i < application.size(); ++i)
        EXPECT_EQ(flash[i], application[i]) << "byte " << i;
    for (std::size_t b = application.size(); b < 0x0200; ++b)
        ASSERT_EQ(flash[b], 0x00) << "byte " << b;
    for (std::size_t i = 0; i < loader.size(); ++i)
        EXPECT_EQ(flash[0x0200 + i], loader[i]) << "byte " << 0x0200 + i;
    EXPECT_EQ(flash[0x0210], 0xFF);
}

// After an erase whose wait is long enough, word 0 must read erased; a cell that keeps a
// programmed bit there is reported, while the chip is held in reset, and Erase says no Ok.
TEST_F(Fixture, AnEraseThatLeavesWordZeroProgrammedSaysSo) {
    const std::string kText =
        "Erase did not complete: the chip still holds data.\n\nRaise the Byte delay and erase "
        "again.";
    Dialog().m_nDelayByte = 2;
    Chip().Memory().SetUnerasableBits(0, 0x80);
    bool heldInResetDuringBox = false;
    m_boxes.OnShow([&](const auto&) { heldInResetDuringBox = !m_adapter.Reset(); });
    m_clock->ClearSleeps();
    Click(1000);
    ASSERT_EQ(Boxes(), std::vector<std::string>{kText});
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONEXCLAMATION);
    EXPECT_EQ(Captions(), std::vector<std::string>{"Erase"});
    EXPECT_EQ(BarPos(), 1);
    EXPECT_TRUE(heldInResetDuringBox);
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{400, 400, 400, 400, 20, 400, 400, 400, 400}));
}

// Each lock setting is judged by the bits it asks for: Lock 1 Bit by LB1 alone, Lock 2 Bit
// by LB1 and LB2. A bit that does not take gives the box, while the chip is held in reset,
// with the byte the chip reads; the caption stays, the bar does not step.
TEST_F(Fixture, LockOperationsJudgeTheBitsTheyAskFor) {
    struct Case {
        bool lb1Worn;
        bool lb2Worn;
        int radio;
        const char* box; // nullptr: the Ok caption
        const char* caption;
    };
    const Case cases[] = {
        {false, true, 1015, nullptr, "Lock 1 Bit Ok"},
        {false, true, 1016, "The lock bits did not take: the chip reads 0x5F.", "Lock 2 Bit"},
        {true, false, 1015, "The lock bits did not take: the chip reads 0xDF.", "Lock 1 Bit"},
        {true, false, 1016, "The lock bits did not take: the chip reads 0x9F.", "Lock 2 Bit"},
    };
    Dialog();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.caption) + (c.lb1Worn ? " LB1 worn" : " LB2 worn"));
        Chip().Memory().SetContents(sim::ChipContents{});
        Chip().Memory().SetLockBitsThatWillNotProgram(c.lb1Worn, c.lb2Worn);
        Click(c.radio);
        bool heldInResetDuringBox = false;
        m_boxes.OnShow([&](const auto&) { heldInResetDuringBox = !m_adapter.Reset(); });
        m_boxes.Clear();
        m_captions.clear();
        m_clock->ClearSleeps();
        Click(1014);
        EXPECT_EQ(Caption(), c.caption);
        EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{200, 200, 200, 200, 100}));
        EXPECT_TRUE(m_adapter.Reset());
        if (c.box == nullptr) {
            EXPECT_TRUE(Boxes().empty());
            EXPECT_EQ(BarPos(), 1);
            continue;
        }
        ASSERT_EQ(Boxes(), std::vector<std::string>{c.box});
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONEXCLAMATION);
        EXPECT_TRUE(heldInResetDuringBox);
        EXPECT_EQ(BarPos(), 0);
        EXPECT_EQ(Captions().size(), 1u);
    }
}

TEST_F(Fixture, AutoProgramsAGoodChip) {
    LoadPattern(300);
    auto contents = Chip().Contents();
    contents.flash.fill(0x00); // a used chip
    Chip().Memory().SetContents(contents);
    Dialog().OnButtonAuto();
    EXPECT_TRUE(Boxes().empty());
    for (const char* expected : {"Erase Ok", "Blank Ok", "Program Flash Ok", "Verfify Ok"})
        EXPECT_NE(std::find(Captions().begin(), Captions().end(), expected), Captions().end())
            << expected;
    EXPECT_EQ(Caption(), "Verfify Ok");
    const auto flash = ChipFlash();
    for (DWORD b = 0; b <= 301; ++b)
        ASSERT_EQ(flash[b], Dialog().m_FlashImage[b]);
}

TEST_F(Fixture, AutoStopsWhenTheChipStaysNonBlank) {
    LoadPattern(20);
    Chip().Memory().SetUnerasableBits(4, 0x10); // byte 4 reads 0xEF after every erase
    Chip().ClearCounters();
    Dialog().OnButtonAuto();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Not Blank"});
    EXPECT_NE(std::find(Captions().begin(), Captions().end(), "Erase Ok"), Captions().end());
    for (const std::string& caption : Captions())
        EXPECT_EQ(caption.rfind("Program", 0), std::string::npos) << caption;
    EXPECT_EQ(Caption(), "Blank Check 0%");
    EXPECT_EQ(Chip().Contents().flash[0], 0xFF); // nothing was programmed
}

TEST_F(Fixture, NoChipAnsweringEndsEveryOperationWithOneBoxAndNoOk) {
    m_adapter.SetChipPresent(false);
    LoadPattern(10);
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"Erase", [&] { Dialog().OnButtonErase(); }},
        {"Blank", [&] { EXPECT_EQ(Dialog().OnButtonBlank(), FALSE); }},
        {"Program", [&] { Dialog().OnButtonProgram(); }},
        {"Verify", [&] { EXPECT_EQ(Dialog().OnButtonVerify(), FALSE); }},
        {"Auto", [&] { Dialog().OnButtonAuto(); }},
    };
    for (const Case& c : cases) {
        m_boxes.Clear();
        m_captions.clear();
        c.run();
        ASSERT_EQ(Boxes().size(), 1u) << c.name;
        EXPECT_EQ(Boxes()[0].rfind(kNoDevicePrefix, 0), 0u) << c.name;
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK) << c.name;
        for (const std::string& caption : Captions())
            EXPECT_EQ(caption.find("Ok"), std::string::npos) << c.name << ": " << caption;
        EXPECT_TRUE(m_adapter.Reset()) << c.name << " left the chip in reset";
    }
}

TEST_F(Fixture, LockModesRefuseProgrammingAndModeThreeReading) {
    LoadPattern(30);
    Dialog().OnButtonErase();
    Dialog().OnButtonProgram();
    ASSERT_EQ(Dialog().OnButtonVerify(), TRUE);

    // Mode 2: the chip keeps its contents; programming another image changes nothing.
    ClickLockRadio(1015);
    m_captions.clear();
    Dialog().OnButtonLockBit();
    EXPECT_EQ(Captions().front(), "Lock 1 Bit");
    EXPECT_EQ(Caption(), "Lock 1 Bit Ok");
    EXPECT_EQ(BarPos(), 1);
    const auto locked = ChipFlash();
    for (DWORD b = 0; b <= 31; ++b)
        Dialog().m_FlashImage[b] ^= 0xFF;
    Dialog().OnButtonProgram();
    EXPECT_EQ(ChipFlash(), locked);
    EXPECT_EQ(Dialog().OnButtonVerify(), FALSE);
    EXPECT_EQ(Boxes().back(), "Verify Error");

    // Mode 3: reading returns what was sent, so the original image no longer verifies.
    for (DWORD b = 0; b <= 31; ++b)
        Dialog().m_FlashImage[b] ^= 0xFF;
    EXPECT_EQ(Dialog().OnButtonVerify(), TRUE);
    ClickLockRadio(1016);
    Dialog().OnButtonLockBit();
    EXPECT_EQ(Caption(), "Lock 2 Bit Ok");
    m_boxes.Clear();
    EXPECT_EQ(Dialog().OnButtonVerify(), FALSE);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Verify Error"});
    EXPECT_EQ(ChipFlash(), locked);

    // Erase is the way out: the chip is blank and unlocked again.
    Dialog().OnButtonErase();
    EXPECT_EQ(Dialog().OnButtonBlank(), TRUE);
}

TEST_F(Fixture, LockBitWithoutASettingOnlyShowsItsBox) {
    Dialog();
    m_captions.clear();
    const auto before = m_clock->NowMicroseconds();
    Dialog().OnButtonLockBit();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"No select Lock bit"});
    EXPECT_TRUE(Captions().empty());
    EXPECT_EQ(m_clock->NowMicroseconds(), before); // no port access, no wait
}

// The lock operations open the chosen port as the flash operations do: a port picked since
// the last run is the one the lock goes out on.
TEST_F(Fixture, LockGoesOutOnThePortPickedSinceTheLastRun) {
    PresentLptDevices(2);
    auto& second = m_pc.InstallPort(0x278, sim::PortKind::Ps2);
    sim::ProgrammingAdapter secondAdapter;
    second.Attach(&secondAdapter);
    Dialog();
    Click(1005); // Lpt2: stored, not opened yet
    ClickLockRadio(1015);
    Dialog().OnButtonLockBit();
    EXPECT_EQ(Caption(), "Lock 1 Bit Ok");
    EXPECT_TRUE(secondAdapter.Chip().Memory().ProgrammingLocked());
    EXPECT_FALSE(Chip().Memory().ProgrammingLocked()) << "LPT1's chip is left alone";
    EXPECT_TRUE(Boxes().empty());
    second.Attach(nullptr);
}

// A fresh profile: the port chosen in the window is opened by the lock operation itself.
TEST_F(Fixture, LockAfterChoosingAPortOnAFreshProfileWorks) {
    m_config.WriteProfile("");
    Dialog(); // first start: the notice, no port opened
    ASSERT_FALSE(Dialog().m_Port.IsOpen());
    Click(1004); // Lpt1
    ClickLockRadio(1016);
    m_boxes.Clear();
    Dialog().OnButtonLockBit();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Caption(), "Lock 2 Bit Ok");
    EXPECT_TRUE(Chip().Memory().ReadingLocked());
}

// With no port chosen the first-run notice comes as for any operation, then a box that
// says how to choose one, and never sends the user to erase the chip.
TEST_F(Fixture, LockWithNoPortChosenSaysHowToChooseOneAndTouchesNothing) {
    m_config.WriteProfile("");
    Dialog();
    ASSERT_FALSE(Dialog().m_Port.IsOpen());
    m_modals.clear();
    ClickLockRadio(1015);
    m_boxes.Clear();
    m_captions.clear();
    const auto before = m_clock->NowMicroseconds();
    Dialog().OnButtonLockBit();
    EXPECT_EQ(m_modals, std::vector<std::string>{"First Run TARVIK"});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("No port is chosen.", 0), 0u);
    EXPECT_NE(Boxes()[0].find("Lpt1, Lpt2 or Lpt3"), std::string::npos);
    EXPECT_EQ(Boxes()[0].find("Erase"), std::string::npos);
    EXPECT_EQ(m_clock->NowMicroseconds(), before) << "no port access";
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
}

TEST_F(Fixture, DelaysOfZeroStillWaitForEveryWrite) {
    LoadPattern(3);
    Dialog().m_nDelayBit = 0;
    Dialog().m_nDelayByte = 0;
    m_clock->ClearSleeps();
    Dialog().OnButtonProgram();
    const auto sleeps = m_clock->Sleeps();
    EXPECT_EQ(sleeps, (std::vector<DWORD>{200, 200, 200, 200, 4, 4, 4, 4}));
    EXPECT_EQ(Dialog().m_nDelayByte, 0u); // the stored factor is left as it was
    EXPECT_EQ(Dialog().OnButtonVerify(), TRUE);
}

TEST_F(Fixture, HugeDelaysAreLimited) {
    LoadPattern(1);
    Dialog().m_nDelayByte = 0xFFFFFFFFu;
    m_clock->ClearSleeps();
    Dialog().OnButtonProgram();
    const auto sleeps = m_clock->Sleeps();
    ASSERT_EQ(sleeps.size(), 6u);
    EXPECT_EQ(sleeps[0], 20000u);
    EXPECT_EQ(sleeps[4], 400u);
}

TEST_F(Fixture, APortThatCannotBeOpenedLeavesCaptionAndBar) {
    Dialog();
    Dialog().m_Progress.SetWindowText("Program Flash Ok");
    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::HeldElsewhere);
    try {
        Dialog().OnButtonErase();
        FAIL() << "no exception";
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, static_cast<DWORD>(ERROR_BUSY));
    }
    EXPECT_EQ(Caption(), "Erase");
    EXPECT_EQ(BarPos(), 0);
    LoadPattern(1);
    try {
        Dialog().OnButtonProgram();
        FAIL() << "no exception";
    } catch (const CParallelException&) {
    }
    EXPECT_EQ(Caption(), "Erase");
    EXPECT_FALSE(Dialog().m_Port.IsOpen());
}

// Before any file is loaded the image is all 0: Program, Verify and Auto ask for a file
// and send nothing, also when a load has been refused meanwhile.
TEST_F(Fixture, WithNoHexFileLoadedNothingIsSentAndTheBoxAsksForOne) {
    struct Case {
        const char* name;
        int button;
    };
    const Case cases[] = {{"Program", 1002}, {"Verify", 1003}, {"Auto", 1007}};
    Dialog().SetText(":0100000001FE\r\n"); // no end-of-file record: refused
    ASSERT_FALSE(Dialog().DecodeIntelHex());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        m_captions.clear();
        Chip().ClearCounters();
        const std::vector<BYTE> before = ChipFlash();
        const auto start = m_clock->NowMicroseconds();
        Click(c.button);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, "No hex file is loaded. Open a hex file first.");
        EXPECT_EQ(m_boxes.Boxes()[0].type, MB_ICONINFORMATION);
        EXPECT_EQ(Chip().Counters().framesReceived, 0u);
        EXPECT_EQ(m_clock->NowMicroseconds(), start) << "no port access, no wait";
        EXPECT_TRUE(Captions().empty());
        EXPECT_EQ(ChipFlash(), before);
    }

    // A file of one byte at address 0 leaves the same last address, 0, and is written.
    Dialog().SetText(":0100000001FE\r\n:00000001FF\r\n");
    ASSERT_TRUE(Dialog().DecodeIntelHex());
    m_boxes.Clear();
    Click(1007);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Caption(), "Verfify Ok");
    EXPECT_EQ(ChipFlash()[0], 0x01);
    EXPECT_EQ(ChipFlash()[1], 0x00);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// blink.rom was made by avr-gcc and avr-objcopy from tests/data/blink/blink.c.
TEST_F(Fixture, AToolchainHexFileRoundTripsThroughAuto) {
    const std::string path = std::string(TARVIK_SOURCE_DIR) + "/tests/data/blink/blink.rom";
    const std::string text = ReadFile(path);
    ASSERT_FALSE(text.empty()) << path;
    std::array<std::uint8_t, 8192> expected;
    expected.fill(0x00);
    ASSERT_FALSE(sim::ReadIntelHex(text, expected).has_value());

    platform::ui::ScriptedFileDialogPresenter files;
    files.Choose(path);
    Dialog().OnButtonOpenHexFile();
    ASSERT_EQ(Caption(), "Load Hex File Ok");
    Dialog().OnButtonAuto();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Caption(), "Verfify Ok");
    const auto flash = ChipFlash();
    const DWORD last = Dialog().m_nLastAddress;
    ASSERT_GT(last, 16u);
    for (DWORD b = 0; b <= (last | 1); ++b)
        ASSERT_EQ(flash[b], expected[b]) << "byte " << b;
    for (DWORD b = (last | 1) + 1; b < 8192; ++b)
        ASSERT_EQ(flash[b], 0xFF) << "byte " << b;
}

} // namespace
