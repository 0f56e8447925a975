// The device operations as the engine runs them, with no window: the calls a front end
// receives, the waits of the timing policy, and what reaches the chip.
#include "isp/Instructions.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using testing_support::EngineRig;

class EngineTest : public testing_support::SimulatedMachineFixture {
protected:
    EngineTest() : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {
        m_rig.emplace();
    }
    ~EngineTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }

    EngineRig& Rig() { return *m_rig; }
    std::vector<BYTE> ChipFlash(DWORD count) const {
        const auto& flash = m_adapter.Chip().Contents().flash;
        return {flash.begin(), flash.begin() + count};
    }

    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware;
    std::optional<EngineRig> m_rig;
};

struct BarCase {
    const char* name;
    std::function<void(EngineRig&)> run;
    std::vector<std::string> calls;
    // Sleeps done when the bar steps: the reset sequence's four, and for the lock
    // operations their wait after the instruction as well.
    std::size_t sleepsBeforeStep;
    // All of the run's sleeps: Erase's second reset sequence, after its wait, adds four.
    std::size_t sleeps;
};

// Erase steps the bar before its wait, the lock operations after theirs and after the
// release; every operation asks for its port after the bar is set up.
TEST_F(EngineTest, EachOperationCallsTheBarInItsOwnOrderAroundItsWaits) {
    const BarCase cases[] = {
        {"erase",
         [](EngineRig& r) { r.operations.Erase(); },
         {"caption Erase", "range 0 1", "step 1", "pos 0", "open", "stepit", "caption Erase Ok"},
         4,
         9},
        {"lock 1",
         [](EngineRig& r) { r.operations.LockBit(isp::LockChoice::Lock1); },
         {"caption Lock 1 Bit", "pos 0", "range 0 1", "step 1", "open", "stepit",
          "caption Lock 1 Bit Ok"},
         5,
         5},
        {"lock 2",
         [](EngineRig& r) { r.operations.LockBit(isp::LockChoice::Lock2); },
         {"caption Lock 2 Bit", "pos 0", "range 0 1", "step 1", "open", "stepit",
          "caption Lock 2 Bit Ok"},
         5,
         5},
    };
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_rig.emplace();
        m_rig->port.Open(1);
        m_clock->ClearSleeps();
        std::size_t sleepsAtStep = 0;
        Rig().frontEnd.observe = [&](const std::string& call) {
            if (call == "stepit")
                sleepsAtStep = m_clock->Sleeps().size();
        };
        c.run(Rig());
        EXPECT_EQ(Rig().frontEnd.calls, c.calls);
        EXPECT_EQ(sleepsAtStep, c.sleepsBeforeStep);
        EXPECT_EQ(m_clock->Sleeps().size(), c.sleeps);
    }
}

TEST_F(EngineTest, AutoProgramsAndVerifiesAnImage) {
    Rig().LoadPattern(1023);
    EXPECT_TRUE(Rig().operations.Auto(Rig().image, Rig().nLastAddress));
    EXPECT_TRUE(Rig().frontEnd.messages.empty());
    std::vector<BYTE> expected(Rig().image.begin(), Rig().image.begin() + 1024);
    expected.resize(8192, 0xFF); // the rest as the erase left it
    EXPECT_EQ(ChipFlash(8192), expected);
    ASSERT_FALSE(Rig().frontEnd.captions.empty());
    EXPECT_EQ(Rig().frontEnd.captions.back(), "Verfify Ok");
    // Released: SCK, RESET and MOSI high.
    EXPECT_TRUE(m_adapter.Sck());
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_TRUE(m_adapter.Mosi());
}

TEST_F(EngineTest, FailedChecksSayWhichByteAndWhatTheChipGave) {
    // Erased, then only byte 7 written (0x12): the blank check stops there.
    Rig().operations.Erase();
    Rig().image.fill(0xFF);
    Rig().image[7] = 0x12;
    ASSERT_TRUE(Rig().operations.Program(Rig().image, 7));
    EXPECT_FALSE(Rig().operations.Blank());
    ASSERT_EQ(Rig().frontEnd.messages.size(), 1u);
    const isp::Message notBlank = Rig().frontEnd.messages[0];
    EXPECT_EQ(notBlank.kind, isp::MessageKind::NotBlank);
    EXPECT_EQ(notBlank.text, "Not Blank");
    EXPECT_EQ(notBlank.nByte, 7u);
    EXPECT_EQ(notBlank.nActual, 0x12);

    // The image now asks for 0x34 at byte 5, which still reads 0xFF.
    Rig().image[5] = 0x34;
    EXPECT_FALSE(Rig().operations.Verify(Rig().image, 7));
    ASSERT_EQ(Rig().frontEnd.messages.size(), 2u);
    const isp::Message mismatch = Rig().frontEnd.messages[1];
    EXPECT_EQ(mismatch.kind, isp::MessageKind::VerifyError);
    EXPECT_EQ(mismatch.text, "Verify Error");
    EXPECT_EQ(mismatch.nByte, 5u);
    EXPECT_EQ(mismatch.nExpected, 0x34);
    EXPECT_EQ(mismatch.nActual, 0xFF);
    EXPECT_TRUE(m_adapter.Reset()) << "the chip is released after the message";
}

struct ReadBackCase {
    const char* name;
    std::function<void(sim::ChipMemory&)> fault;
    std::function<BOOL(EngineRig&)> run;
    isp::MessageKind kind;
    DWORD nByte;
    BYTE nActual;
};

// Each read-back that fails says which check it was, where and what the chip gave, and the
// chip is released after the message.
TEST_F(EngineTest, ReadBackFailuresSayWhatTheChipHolds) {
    const ReadBackCase cases[] = {
        {"erase", [](sim::ChipMemory& m) { m.SetUnerasableBits(1, 0x04); },
         [](EngineRig& r) { return r.operations.Erase(); }, isp::MessageKind::EraseIncomplete, 1,
         0xFB},
        {"program", [](sim::ChipMemory& m) { m.SetStuckBits(3, 0x80); },
         [](EngineRig& r) { return r.operations.Program(r.image, r.nLastAddress); },
         isp::MessageKind::ProgramError, 3, 0x80},
        {"lock", [](sim::ChipMemory& m) { m.SetLockBitsThatWillNotProgram(false, true); },
         [](EngineRig& r) {
             r.operations.LockBit(isp::LockChoice::Lock2);
             return FALSE;
         },
         isp::MessageKind::LockBitsNotTaken, 0, 0x5F},
    };
    for (const ReadBackCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_rig.emplace();
        m_rig->port.Open(1);
        Rig().image.fill(0x00);
        Rig().nLastAddress = 7;
        Rig().nDelayByte = 2; // every wait well past the chip's own times
        m_adapter.Chip().Memory().SetContents(sim::ChipContents{});
        c.fault(m_adapter.Chip().Memory());
        EXPECT_FALSE(c.run(Rig()));
        ASSERT_EQ(Rig().frontEnd.messages.size(), 1u);
        const isp::Message& message = Rig().frontEnd.messages[0];
        EXPECT_EQ(message.kind, c.kind);
        EXPECT_EQ(message.nByte, c.nByte);
        EXPECT_EQ(message.nActual, c.nActual) << std::hex << int{message.nActual};
        EXPECT_EQ(Rig().frontEnd.calls.back(), "message " + message.text) << "no Ok after it";
        EXPECT_TRUE(m_adapter.Reset());
    }
}

TEST_F(EngineTest, WithoutAnOpenPortNoRegisterIsTouched) {
    Rig().frontEnd.open = nullptr; // the front end opens nothing
    const std::uint64_t start = m_clock->NowMicroseconds();
    EXPECT_FALSE(Rig().operations.Erase());
    EXPECT_FALSE(Rig().operations.Verify(Rig().image, 0));
    Rig().operations.LockBit(isp::LockChoice::Lock2);
    EXPECT_EQ(m_clock->NowMicroseconds(), start) << "a port access would advance the clock";
    EXPECT_TRUE(m_clock->Sleeps().empty());
    ASSERT_EQ(Rig().frontEnd.messages.size(), 1u);
    EXPECT_EQ(Rig().frontEnd.messages[0].kind, isp::MessageKind::NoPort);
    EXPECT_EQ(Rig().frontEnd.calls.back(), "message " + Rig().frontEnd.messages[0].text);
}

TEST_F(EngineTest, NoChipAnsweringIsOneMessageAndARelease) {
    m_adapter.SetChipPresent(false);
    EXPECT_FALSE(Rig().operations.Erase());
    ASSERT_EQ(Rig().frontEnd.messages.size(), 1u);
    EXPECT_EQ(Rig().frontEnd.messages[0].kind, isp::MessageKind::NoDevice);
    EXPECT_EQ(Rig().frontEnd.captions, std::vector<std::string>{"Erase"});
    EXPECT_TRUE(m_adapter.Reset());
}

// A front end that asks to stop once it has seen a given call.
class StopAfter : public isp::RunControl {
public:
    void KeepAlive() override { ++keepAlives; }
    bool StopRequested() const override { return stop; }
    bool stop = false;
    int keepAlives = 0;
};

// A stop is honoured at the next instruction: the chip is released, the run leaves with
// RunStopped, the delays come back, and nothing of the run's end is shown.
TEST_F(EngineTest, AStopRequestEndsTheRunAtTheNextInstructionWithTheChipReleased) {
    StopAfter control;
    Rig().link.SetRunControl(&control);
    Rig().nDelayByte = 0;
    Rig().frontEnd.observe = [&](const std::string& call) {
        if (call == "caption Blank Check 10%")
            control.stop = true;
    };
    EXPECT_THROW(Rig().operations.Blank(), isp::RunStopped);
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_TRUE(m_adapter.Sck());
    EXPECT_TRUE(m_adapter.Mosi());
    EXPECT_FALSE(Rig().link.HoldsChip());
    EXPECT_EQ(Rig().frontEnd.captions.back(), "Blank Check 10%");
    EXPECT_EQ(Rig().frontEnd.calls.back(), "stepit") << "the step after the caption, no more";
    EXPECT_EQ(Rig().nDelayByte, 0u);
    EXPECT_GT(control.keepAlives, 2 * 41 * 10) << "kept alive at every instruction";

    // Asked for before a run: it ends before the port is opened and any line moves.
    Rig().frontEnd.calls.clear();
    const std::uint64_t start = m_clock->NowMicroseconds();
    EXPECT_THROW(Rig().operations.Auto(Rig().image, 0), isp::RunStopped);
    EXPECT_EQ(m_clock->NowMicroseconds(), start);
    EXPECT_EQ(Rig().frontEnd.calls,
              (std::vector<std::string>{"caption Erase", "range 0 1", "step 1", "pos 0"}));
    Rig().link.SetRunControl(nullptr);
}

struct DelayCase {
    UINT stored;
    DWORD resetStepMs;
    DWORD eraseMs;
};

// In a run the factors are at least 1 and at most 100; the stored values come back when it
// ends, also when an exception leaves it.
TEST_F(EngineTest, RunDelaysAreHeldInRangeAndGivenBack) {
    const DelayCase cases[] = {{0, 200, 10}, {3, 600, 30}, {100, 20000, 1000}, {5000, 20000, 1000}};
    for (const DelayCase& c : cases) {
        SCOPED_TRACE(c.stored);
        Rig().nDelayBit = c.stored;
        Rig().nDelayByte = c.stored;
        m_clock->ClearSleeps();
        EXPECT_TRUE(Rig().operations.Erase());
        const std::vector<DWORD> expected{c.resetStepMs, c.resetStepMs, c.resetStepMs,
                                          c.resetStepMs, c.eraseMs,     c.resetStepMs,
                                          c.resetStepMs, c.resetStepMs, c.resetStepMs};
        EXPECT_EQ(m_clock->Sleeps(), expected);
        EXPECT_EQ(Rig().nDelayBit, c.stored);
        EXPECT_EQ(Rig().nDelayByte, c.stored);
    }

    Rig().nDelayByte = 0;
    Rig().frontEnd.observe = [](const std::string& call) {
        if (call == "stepit")
            throw std::runtime_error("front end gone");
    };
    EXPECT_THROW(Rig().operations.Erase(), std::runtime_error);
    EXPECT_EQ(Rig().nDelayByte, 0u);
}

// A timing policy that counts what it is told (what a faster policy can rely on) and only
// waits where the chip needs it: its reset takes 20 ms before it listens, and a written
// byte reads back only once the chip's 4 ms write time has passed.
class CountingTiming : public isp::TimingPolicy {
public:
    void ClockDelay() override { ++clockDelays; }
    void ResetStepWait(isp::SerialLink&) override {
        ++resetSteps;
        ::Sleep(20);
    }
    void ChipEraseWait(isp::SerialLink&) override { ++erases; }
    void FlashWriteWait(isp::SerialLink&, DWORD nByte, BYTE nValue) override {
        written.push_back({nByte, nValue});
        ::Sleep(4);
    }
    void EepromWriteWait(isp::SerialLink&, DWORD, BYTE) override {}
    void LockBitsWait(isp::SerialLink&) override { ++locks; }
    void FuseWriteWait(isp::SerialLink&) override {}
    void BeginRun() override { ++runs; }

    int clockDelays = 0;
    int resetSteps = 0;
    int erases = 0;
    int locks = 0;
    int runs = 0;
    std::vector<std::pair<DWORD, BYTE>> written;
};

// A policy that waits only the chip's 20 ms before Programming Enable and nothing after the
// erase: the RESET pulse that lets the chip listen again after Chip Erase still comes only
// once the part's longest erase time has passed since the instruction, and the erase is
// then checked in the new programming session.
class EraseWithoutWait : public isp::TimingPolicy {
public:
    void ClockDelay() override {}
    void ResetStepWait(isp::SerialLink&) override {
        stepAt.push_back(platform::CurrentClock().NowMicroseconds());
        if (stepAt.size() % 4 == 0)
            ::Sleep(20);
    }
    void ChipEraseWait(isp::SerialLink&) override {
        erasedAt = platform::CurrentClock().NowMicroseconds();
    }
    void FlashWriteWait(isp::SerialLink&, DWORD, BYTE) override {}
    void EepromWriteWait(isp::SerialLink&, DWORD, BYTE) override {}
    void LockBitsWait(isp::SerialLink&) override {}
    void FuseWriteWait(isp::SerialLink&) override {}

    std::vector<std::uint64_t> stepAt; // when each reset step's wait began
    std::uint64_t erasedAt = 0;
};

TEST_F(EngineTest, EraseGivesResetItsPulseOnlyOnceTheEraseIsOver) {
    EraseWithoutWait timing;
    Rig().link.SetTiming(timing);
    sim::ChipContents used;
    used.flash.fill(0x00);
    used.lockBit1Programmed = true;
    m_adapter.Chip().Memory().SetContents(used);
    m_adapter.Chip().ClearCounters();
    EXPECT_TRUE(Rig().operations.Erase());
    EXPECT_TRUE(Rig().frontEnd.messages.empty());
    EXPECT_EQ(m_adapter.Chip().Contents(), sim::ChipContents{});
    EXPECT_EQ(m_adapter.Chip().Counters().ignoredAfterErase, 0u);
    EXPECT_EQ(m_adapter.Chip().Counters().programmingEnables, 2u);
    ASSERT_EQ(timing.stepAt.size(), 8u);
    // The wait after the second step ends where RESET rises: the third step's wait begins
    // then.
    EXPECT_GE(timing.stepAt[6] - timing.erasedAt, isp::DefaultPart().LongestChipEraseUs());
    EXPECT_LT(timing.stepAt[6] - timing.erasedAt, isp::DefaultPart().LongestChipEraseUs() + 2'000);
    EXPECT_TRUE(m_adapter.Reset());
}

TEST_F(EngineTest, APolicyIsToldEveryHalfPeriodAndEveryByteWritten) {
    CountingTiming timing;
    Rig().link.SetTiming(timing);
    Rig().LoadPattern(2); // bytes 0 to 3: word 1 is written whole
    EXPECT_TRUE(Rig().operations.Program(Rig().image, Rig().nLastAddress));
    EXPECT_EQ(timing.runs, 1);
    EXPECT_EQ(timing.resetSteps, 4);
    // Programming Enable, four writes and their four read-backs, 32 periods of two half
    // periods each.
    EXPECT_EQ(timing.clockDelays, 9 * 64);
    const std::vector<std::pair<DWORD, BYTE>> expected{{0, EngineRig::PatternByte(0)},
                                                       {1, EngineRig::PatternByte(1)},
                                                       {2, EngineRig::PatternByte(2)},
                                                       {3, 0}};
    EXPECT_EQ(timing.written, expected);
    EXPECT_EQ(timing.erases, 0);
    EXPECT_EQ(timing.locks, 0);
}

} // namespace
