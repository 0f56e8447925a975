// The simulated AT90S8535 driven through the port registers of a simulated PC.
#include "ChipFixture.h"

#include <vector>

namespace {

using testing_support::ChipFixture;
using testing_support::Frame;

// Flash contents that differ from byte to byte and from the erased value.
sim::ChipContents Patterned() {
    sim::ChipContents contents;
    for (std::size_t b = 0; b < sim::kFlashBytes; ++b)
        contents.flash[b] = static_cast<std::uint8_t>((b * 7 + 3) ^ (b >> 8));
    for (std::size_t a = 0; a < sim::kEepromBytes; ++a)
        contents.eeprom[a] = static_cast<std::uint8_t>(a * 13 + 1);
    return contents;
}

using SerialInterfaceTest = ChipFixture;

TEST_F(SerialInterfaceTest, ProgrammingEnableEchoesEveryByteOneByteLater) {
    m_host.ResetForProgramming();
    EXPECT_FALSE(Chip().InProgrammingMode());
    // MISO is left open until the chip has taken 0xAC as the first byte.
    EXPECT_EQ(m_host.Transfer({0xAC, 0x53, 0x00, 0x00}), (Frame{0xFF, 0xAC, 0x53, 0x00}));
    EXPECT_TRUE(Chip().InProgrammingMode());
    EXPECT_EQ(Chip().Counters().programmingEnables, 1u);
    // In programming mode the first byte carries the echo of the last byte before it.
    EXPECT_EQ(m_host.Transfer({0xAC, 0x53, 0x12, 0x34}), (Frame{0x00, 0xAC, 0x53, 0x12}));
    EXPECT_EQ(m_host.Transfer({0x00, 0x00, 0x00, 0x00}), (Frame{0x34, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Chip().Counters().programmingEnables, 1u);
}

TEST_F(SerialInterfaceTest, ChipIgnoresSckUntilTwentyMillisecondsAfterReset) {
    m_host.SetSck(false);
    m_host.SetReset(true);
    m_host.SetReset(false);
    Sleep(15);
    EXPECT_EQ(m_host.Transfer({0xAC, 0x53, 0x00, 0x00}), (Frame{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(Chip().InProgrammingMode());
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
    Sleep(5);
    EXPECT_TRUE(m_host.Enable()); // the ignored edges did not move the framing
}

TEST_F(SerialInterfaceTest, ResetFallingWhileSckIsHighLeavesTheChipDeafUntilAProperReset) {
    m_host.SetReset(true);
    m_host.SetSck(true);
    m_host.SetReset(false);
    m_host.SetSck(false);
    Sleep(25);
    EXPECT_FALSE(Chip().Listening());
    EXPECT_FALSE(m_host.Enable());
    EXPECT_FALSE(Chip().InProgrammingMode());

    m_host.ResetForProgramming();
    EXPECT_TRUE(m_host.Enable());
}

TEST_F(SerialInterfaceTest, ResetHighLeavesProgrammingModeAndTheNextSessionNeedsAnEnable) {
    sim::ChipContents contents = Patterned();
    contents.flash[0] = 0x00;
    Preload(contents);
    EnterProgramming();
    EXPECT_EQ(m_host.ReadFlash(0, false), 0x00);

    m_host.SetReset(true);
    EXPECT_FALSE(Chip().InProgrammingMode());
    EXPECT_FALSE(Chip().MisoDriven());
    EXPECT_TRUE(m_host.Miso());

    m_host.SetReset(false); // SCK is low: a proper reset
    Sleep(21);
    EXPECT_EQ(m_host.ReadFlash(0, false), 0xFF); // not an enable: MISO stays open
    EXPECT_FALSE(Chip().InProgrammingMode());
    EXPECT_TRUE(m_host.Enable());
    EXPECT_EQ(m_host.ReadFlash(0, false), 0x00);
}

// What the chip keeps is handed on when a session that changed it ends, and only then:
// reads alone, or a reset pulse before programming, are no reason to keep anything.
TEST_F(SerialInterfaceTest, LeavingResetAfterAChangeCallsTheChangeHandlerOnce) {
    std::vector<sim::ChipContents> handedOn;
    Chip().SetChangeHandler([&] { handedOn.push_back(Chip().Contents()); });
    Preload(Patterned());

    EnterProgramming(); // its reset pulse raises RESET once: nothing has changed yet
    m_host.ReadFlash(5, false);
    m_host.SetReset(true);
    EXPECT_TRUE(handedOn.empty()) << "a session that only read changed nothing";

    struct Step {
        const char* name;
        void (*write)(testing_support::IspHost&);
    };
    const Step steps[] = {
        {"flash write", [](testing_support::IspHost& h) { h.WriteFlash(3, true, 0x00); }},
        {"EEPROM write", [](testing_support::IspHost& h) { h.WriteEeprom(7, 0x42); }},
        {"lock bit write", [](testing_support::IspHost& h) { h.WriteLockBits(0xF9); }},
        {"chip erase", [](testing_support::IspHost& h) { h.ChipErase(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        handedOn.clear();
        EnterProgramming();
        step.write(m_host);
        Sleep(20); // the write or the erase completes
        EXPECT_TRUE(handedOn.empty()) << "nothing is handed on while the session runs";
        m_host.SetReset(true);
        ASSERT_EQ(handedOn.size(), 1u);
        EXPECT_EQ(handedOn.back(), Chip().Contents());
        m_host.SetReset(false);
        m_host.SetReset(true);
        EXPECT_EQ(handedOn.size(), 1u) << "nothing new since";
    }
    EXPECT_EQ(Chip().Contents(), sim::ChipContents{}) << "the erase came last";

    EnterProgramming();
    m_host.WriteEeprom(1, 0x00);
    handedOn.clear();
    Chip().PowerOff(); // the power going ends the session as well
    EXPECT_EQ(handedOn.size(), 1u);
}

TEST_F(SerialInterfaceTest, ExtraSckPulseInProgrammingModeShiftsTheFraming) {
    Preload(Patterned());
    EnterProgramming();
    m_host.Pulse();
    // The chip now sees every byte one bit late: the signature read is not what it gets.
    EXPECT_NE(m_host.Transfer({0x30, 0x00, 0x00, 0x00})[3], 0x1E);
}

using InstructionTest = ChipFixture;

TEST_F(InstructionTest, ReadProgramMemoryAnswersInTheFourthByte) {
    const sim::ChipContents contents = Patterned();
    Preload(contents);
    EnterProgramming();
    struct Case {
        std::uint8_t op;
        std::uint8_t high;
        std::uint8_t low;
        std::size_t byte;
    };
    for (const Case& c :
         {Case{0x20, 0x00, 0x00, 0}, Case{0x28, 0x00, 0x00, 1}, Case{0x28, 0x01, 0x23, 0x247},
          Case{0x20, 0x0F, 0xFF, 8190}, Case{0x28, 0x0F, 0xFF, 8191},
          // address bits above bit 11 are not decoded
          Case{0x20, 0xF1, 0x23, 0x246}}) {
        SCOPED_TRACE(c.byte);
        const Frame in = m_host.Transfer({c.op, c.high, c.low, 0x00});
        EXPECT_EQ(in[1], c.op);
        EXPECT_EQ(in[2], c.high);
        EXPECT_EQ(in[3], contents.flash[c.byte]);
    }
}

TEST_F(InstructionTest, SignatureBytesAndLockAndFuseBits) {
    EnterProgramming();
    EXPECT_EQ(m_host.ReadSignature(0), 0x1E);
    EXPECT_EQ(m_host.ReadSignature(1), 0x93);
    EXPECT_EQ(m_host.ReadSignature(2), 0x03);
    EXPECT_EQ(m_host.ReadSignature(3), 0xFF);
    EXPECT_EQ(m_host.ReadSignature(0x05), 0x93); // only the two low address bits count
    // LB1, LB2 and FSTRT unprogrammed; SPIEN (bit 5) programmed.
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0xDF);
}

TEST_F(InstructionTest, AnotherPartAnswersWithItsOwnSignature) {
    Chip().SetSignature({0x1E, 0x93, 0x01});
    EnterProgramming();
    EXPECT_EQ(m_host.ReadSignature(0), 0x1E);
    EXPECT_EQ(m_host.ReadSignature(1), 0x93);
    EXPECT_EQ(m_host.ReadSignature(2), 0x01);
    EXPECT_EQ(m_host.ReadSignature(3), 0xFF);
}

TEST_F(InstructionTest, ChipEraseFillsBothMemoriesWithFFAndClearsTheLockBits) {
    sim::ChipContents contents;
    contents.flash.fill(0x00);
    contents.eeprom.fill(0x00);
    contents.lockBit1Programmed = true;
    contents.lockBit2Programmed = true;
    Preload(contents);
    sim::ChipTimings timings = Chip().Memory().Timings();
    timings.erase = 30'000; // still running after the 20 ms of the next reset
    Chip().Memory().SetTimings(timings);
    EnterProgramming();
    m_host.ChipErase();
    m_host.SetReset(true); // the positive pulse the chip waits for after an erase
    EnterProgramming();
    // While the erase runs, writes are lost.
    m_host.WriteFlash(0, false, 0x12);
    EXPECT_EQ(Chip().Counters().writesLost, 1u);
    Sleep(10);
    EXPECT_EQ(Chip().Contents(), sim::ChipContents{});
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0xDF);
    for (unsigned word : {0u, 1u, 2047u, 4095u}) {
        EXPECT_EQ(m_host.ReadFlash(word, false), 0xFF);
        EXPECT_EQ(m_host.ReadFlash(word, true), 0xFF);
    }
    EXPECT_EQ(m_host.ReadEeprom(0x1FF), 0xFF);
    // Programming goes on in the same session once the erase time is over.
    m_host.WriteFlash(0, false, 0x12);
    Sleep(4);
    EXPECT_EQ(m_host.ReadFlash(0, false), 0x12);
}

TEST_F(InstructionTest, FlashWritesCanOnlyClearBits) {
    struct Case {
        std::uint8_t before;
        std::uint8_t written;
        std::uint8_t after;
    };
    const std::vector<Case> cases{
        {0xFF, 0xA5, 0xA5}, {0xF0, 0x3C, 0x30}, {0x00, 0xFF, 0x00}, {0x5A, 0x5A, 0x5A}};
    sim::ChipContents contents;
    for (std::size_t i = 0; i < cases.size(); ++i)
        contents.flash[2 * i + 1] = cases[i].before;
    Preload(contents);
    EnterProgramming();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        m_host.WriteFlash(static_cast<unsigned>(i), true, cases[i].written);
        Sleep(4);
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_host.ReadFlash(static_cast<unsigned>(i), true), cases[i].after);
        EXPECT_EQ(Chip().Contents().flash[2 * i + 1], cases[i].after);
        EXPECT_EQ(Chip().Contents().flash[2 * i], 0xFF); // the low byte is another cell
    }
    EXPECT_EQ(Chip().Counters().writesLost, 0u);
}

TEST_F(InstructionTest, CellBeingWrittenReadsFFAndFurtherWritesAreLostUntilItIsDone) {
    sim::ChipContents contents;
    contents.flash[21] = 0x34; // word 10, high byte
    Preload(contents);
    EnterProgramming();
    m_host.WriteFlash(10, false, 0x12);
    EXPECT_EQ(m_host.ReadFlash(10, false), 0xFF); // polling value while busy
    EXPECT_EQ(m_host.ReadFlash(10, true), 0x34);  // other cells read normally
    m_host.WriteFlash(11, false, 0x56);           // lost: the first write still runs
    EXPECT_EQ(Chip().Counters().writesLost, 1u);
    EXPECT_EQ(Chip().Contents().flash[22], 0xFF);

    Sleep(4);
    EXPECT_EQ(m_host.ReadFlash(10, false), 0x12);
    m_host.WriteFlash(11, false, 0x56);
    Sleep(4);
    EXPECT_EQ(m_host.ReadFlash(11, false), 0x56);
    EXPECT_EQ(Chip().Counters().writesLost, 1u);
}

TEST_F(InstructionTest, WritesSlowerThanTheProgrammersWaitAreLost) {
    struct Case {
        std::uint64_t flashWrite;
        unsigned waitMs;
        unsigned lost; // of eight writes, each instruction taking some 0.22 ms of clocking
    };
    for (const Case& c :
         {Case{4'000, 4, 0}, Case{4'500, 4, 4}, Case{9'000, 4, 5}, Case{9'000, 10, 0}}) {
        SCOPED_TRACE(c.flashWrite);
        sim::ChipTimings timings;
        timings.flashWrite = c.flashWrite;
        Chip().Memory().SetTimings(timings);
        Preload(sim::ChipContents{});
        EnterProgramming();
        Chip().ClearCounters();
        for (unsigned word = 0; word < 4; ++word) {
            m_host.WriteFlash(word, false, 0x00);
            Sleep(c.waitMs);
            m_host.WriteFlash(word, true, 0x00);
            Sleep(c.waitMs);
        }
        EXPECT_EQ(Chip().Counters().writesLost, c.lost);
        unsigned programmed = 0;
        for (std::size_t b = 0; b < 8; ++b)
            programmed += Chip().Contents().flash[b] == 0x00 ? 1 : 0;
        EXPECT_EQ(programmed, 8 - c.lost);
        Sleep(10);
    }
}

TEST_F(InstructionTest, EepromWritesReplaceTheByteAndUseNineAddressBits) {
    EnterProgramming();
    m_host.WriteEeprom(0x1FF, 0x5A);
    EXPECT_EQ(m_host.ReadEeprom(0x1FF), 0x00); // busy: erased first (P1)...
    Sleep(2);
    EXPECT_EQ(m_host.ReadEeprom(0x1FF), 0xFF); // ...then written (P2)
    Sleep(2);
    EXPECT_EQ(m_host.ReadEeprom(0x1FF), 0x5A);
    EXPECT_EQ(m_host.ReadEeprom(0x0FF), 0xFF);
    m_host.WriteEeprom(0x1FF, 0xA5); // erased first: not an AND of the two
    Sleep(4);
    EXPECT_EQ(m_host.ReadEeprom(0x1FF), 0xA5);
    EXPECT_EQ(Chip().Contents().eeprom[0x1FF], 0xA5);
}

TEST_F(InstructionTest, BitsThatWillNotProgramStayOne) {
    Chip().Memory().SetStuckBits(10, 0x81);
    EnterProgramming();
    m_host.WriteFlash(5, false, 0x00);
    Sleep(4);
    m_host.WriteFlash(5, true, 0x00);
    Sleep(4);
    EXPECT_EQ(m_host.ReadFlash(5, false), 0x81);
    EXPECT_EQ(m_host.ReadFlash(5, true), 0x00);
}

using LockTest = ChipFixture;

TEST_F(LockTest, ModeTwoRefusesProgrammingButStillReads) {
    const sim::ChipContents contents = Patterned();
    Preload(contents);
    EnterProgramming();
    m_host.WriteLockBits(0xE4); // LB1 only
    Sleep(4);
    EXPECT_TRUE(Chip().Contents().lockBit1Programmed);
    EXPECT_FALSE(Chip().Contents().lockBit2Programmed);
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0x5F);

    m_host.WriteFlash(3, false, 0x00);
    Sleep(4);
    m_host.WriteEeprom(3, 0x00);
    Sleep(4);
    EXPECT_EQ(Chip().Counters().writesRefused, 2u);
    EXPECT_EQ(m_host.ReadFlash(3, false), contents.flash[6]);
    EXPECT_EQ(m_host.ReadEeprom(3), contents.eeprom[3]);
    EXPECT_EQ(Chip().Contents(), [&] {
        sim::ChipContents expected = contents;
        expected.lockBit1Programmed = true;
        return expected;
    }());
}

TEST_F(LockTest, ModeThreeAnswersReadsWithTheReceivedByte) {
    Preload(Patterned());
    EnterProgramming();
    m_host.WriteLockBits(0xE0); // LB1 and LB2
    Sleep(4);
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0x1F);
    for (unsigned word : {0x000u, 0x123u, 0xFFFu}) {
        EXPECT_EQ(m_host.ReadFlash(word, false), word & 0xFF);
        EXPECT_EQ(m_host.ReadFlash(word, true), word & 0xFF);
    }
    EXPECT_EQ(m_host.ReadEeprom(0x42), 0x42);
    EXPECT_EQ(m_host.ReadSignature(1), 0x01);
    m_host.WriteFlash(0, false, 0x00);
    EXPECT_EQ(Chip().Counters().writesRefused, 1u);

    m_host.ChipErase();
    Sleep(18);
    EnterProgramming();
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0xDF);
    EXPECT_EQ(m_host.ReadFlash(0x123, false), 0xFF);
    EXPECT_EQ(m_host.ReadSignature(1), 0x93);
}

// After Chip Erase the chip acts on nothing until RESET has had a positive pulse: reads
// give back the byte received, as any instruction it does not answer, writes are dropped,
// and the next Programming Enable after a reset finds it listening again.
TEST_F(InstructionTest, AfterChipEraseNothingIsTakenUntilAResetPulse) {
    Preload(Patterned());
    EnterProgramming();
    m_host.ChipErase();
    Sleep(18); // the erase is over
    ASSERT_TRUE(Chip().AwaitingResetPulse());
    EXPECT_EQ(m_host.ReadFlash(0x000, false), 0x00) << "the address byte comes back";
    EXPECT_EQ(m_host.ReadFlash(0x123, true), 0x23);
    EXPECT_EQ(m_host.ReadSignature(1), 0x01);
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0x00);
    m_host.WriteFlash(5, false, 0x12);
    m_host.WriteEeprom(5, 0x12);
    m_host.WriteLockBits(0xE0);
    Sleep(10);
    EXPECT_EQ(Chip().Counters().ignoredAfterErase, 7u);
    EXPECT_EQ(Chip().Counters().writesLost + Chip().Counters().writesRefused, 0u);
    EXPECT_EQ(Chip().Contents(), sim::ChipContents{}) << "the erase itself was done";
    EXPECT_TRUE(Chip().InProgrammingMode());

    // Another Programming Enable without the pulse changes nothing.
    EXPECT_TRUE(m_host.Enable());
    EXPECT_EQ(m_host.ReadFlash(0x000, false), 0x00);

    m_host.SetReset(true);
    EXPECT_FALSE(Chip().AwaitingResetPulse());
    EnterProgramming();
    EXPECT_EQ(m_host.ReadFlash(0x123, true), 0xFF);
    EXPECT_EQ(m_host.ReadSignature(1), 0x93);
    m_host.WriteFlash(5, false, 0x12);
    Sleep(4);
    EXPECT_EQ(m_host.ReadFlash(5, false), 0x12);
}

TEST_F(LockTest, LockBitsCanOnlyBeProgrammed) {
    EnterProgramming();
    m_host.WriteLockBits(0xE2); // LB2 only
    Sleep(4);
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0x9F);
    m_host.WriteFlash(0, false, 0x00); // any programmed lock bit stops programming
    EXPECT_EQ(Chip().Counters().writesRefused, 1u);
    EXPECT_EQ(m_host.ReadFlash(0, false), 0xFF); // but reading needs both to stop
    m_host.WriteLockBits(0xE4);                  // LB1 as well; LB2 stays
    Sleep(4);
    m_host.WriteLockBits(0xE6); // asks for neither: nothing is undone
    Sleep(4);
    EXPECT_TRUE(Chip().Contents().lockBit1Programmed);
    EXPECT_TRUE(Chip().Contents().lockBit2Programmed);
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0x1F);
}

TEST_F(LockTest, WornLockBitsKeepReadingUnprogrammed) {
    struct Case {
        bool lb1Worn;
        bool lb2Worn;
        std::uint8_t afterBoth; // the lock byte after Write Lock Bits 0xE0
    };
    for (const Case& c :
         {Case{true, false, 0x9F}, Case{false, true, 0x5F}, Case{true, true, 0xDF}}) {
        SCOPED_TRACE(static_cast<int>(c.afterBoth));
        Preload(sim::ChipContents{});
        Chip().Memory().SetLockBitsThatWillNotProgram(c.lb1Worn, c.lb2Worn);
        EnterProgramming();
        m_host.WriteLockBits(0xE0);
        Sleep(4);
        EXPECT_EQ(m_host.ReadLockAndFuses(), c.afterBoth);
        EXPECT_EQ(Chip().Contents().lockBit1Programmed, !c.lb1Worn);
        EXPECT_EQ(Chip().Contents().lockBit2Programmed, !c.lb2Worn);
    }
}

using SyncTest = ChipFixture;

TEST_F(SyncTest, ChipOutOfStepForKEnablesComesIntoStepAfterKResyncPulses) {
    for (unsigned k : {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 24u, 31u}) {
        SCOPED_TRACE(k);
        Chip().SetOutOfSyncEnables(k);
        m_host.ResetForProgramming();
        EXPECT_EQ(m_host.EnableWithRetries(32), k);
        EXPECT_TRUE(Chip().InProgrammingMode());
        EXPECT_EQ(m_host.ReadSignature(0), 0x1E);
        m_host.SetReset(true);
    }
}

TEST_F(SyncTest, ChipOutOfStepForThirtyTwoOrMoreNeverAnswers) {
    for (unsigned k : {32u, 33u, 100u}) {
        SCOPED_TRACE(k);
        Chip().SetOutOfSyncEnables(k);
        m_host.ResetForProgramming();
        EXPECT_EQ(m_host.EnableWithRetries(32), 32u);
        EXPECT_FALSE(Chip().InProgrammingMode());
        EXPECT_EQ(Chip().Counters().programmingEnables, 0u);
        m_host.SetReset(true);
    }
}

TEST_F(SyncTest, WithoutTheResyncPulseTheChipStaysOutOfStep) {
    Chip().SetOutOfSyncEnables(3);
    m_host.ResetForProgramming();
    for (int attempt = 0; attempt < 10; ++attempt)
        EXPECT_FALSE(m_host.Enable());
    EXPECT_FALSE(Chip().InProgrammingMode());
    EXPECT_GT(Chip().Counters().framesReceived, 0u); // the chip did take the bits
    m_host.Pulse();
    m_host.Pulse();
    m_host.Pulse();
    EXPECT_TRUE(m_host.Enable());
}

TEST_F(SyncTest, EveryResetStartsOutOfStepAgain) {
    Chip().SetOutOfSyncEnables(5);
    for (int session = 0; session < 2; ++session) {
        m_host.ResetForProgramming();
        EXPECT_EQ(m_host.EnableWithRetries(32), 5u);
        m_host.SetReset(true);
    }
    EXPECT_EQ(Chip().Counters().programmingEnables, 2u);
}

} // namespace
