// The command line's timing on the simulated chip with a virtual clock: the reset waits
// what the chip needs, written bytes are polled until they read back and no longer, and a
// write slower than the byte wait is caught with its address.
#include "isp/FastTiming.h"
#include "base/Clock.h"
#include "isp/Instructions.h"
#include "isp/SerialLink.h"
#include "port/ParallelPort.h"
#include "tests/support/StandardScene.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

class FastTimingTest : public testing::Test {
protected:
    void Rig(unsigned byteDelay) {
        m_timing = std::make_unique<isp::FastTiming>(0, byteDelay);
        m_link = std::make_unique<isp::SerialLink>(m_port, *m_timing);
        m_port.Open(1);
    }
    void Enter() {
        m_run = std::make_unique<isp::TimingRun>(*m_timing);
        m_link->InitialReset();
        ASSERT_TRUE(m_link->ProgramEnable());
    }
    void SetFlashWrite(std::uint64_t us) {
        sim::ChipTimings t = m_scene.Chip().Memory().Timings();
        t.flashWrite = us;
        m_scene.Chip().Memory().SetTimings(t);
    }
    // Writes bytes 0..n-1 of a pattern without 0xFF, each followed by the policy's wait.
    void WritePattern(DWORD n) {
        for (DWORD b = 0; b < n; ++b) {
            isp::WriteFlashByte(*m_link, b, Pattern(b));
            m_timing->FlashWriteWait(*m_link, b, Pattern(b));
        }
    }
    static BYTE Pattern(DWORD b) { return static_cast<BYTE>(0x10 + b % 0xE0); }

    platform::ScopedVirtualClock m_clock;
    testing_support::StandardScene m_scene;
    CParallelPort m_port;
    std::unique_ptr<isp::FastTiming> m_timing;
    std::unique_ptr<isp::SerialLink> m_link;
    std::unique_ptr<isp::TimingRun> m_run;
};

TEST_F(FastTimingTest, ResetWaitsTwentyMillisecondsAfterThePulseScaledByTheByteDelay) {
    for (unsigned delay : {1u, 3u}) {
        Rig(delay);
        m_clock->ClearSleeps();
        Enter();
        EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{1, 1, 1, 20 * delay}));
        EXPECT_TRUE(m_scene.Chip().InProgrammingMode());
        m_link->EndProgram();
        m_run.reset();
        m_port.Close();
    }
}

TEST_F(FastTimingTest, WritesArePolledUntilTheyReadBackAndNoLonger) {
    Rig(1);
    Enter();
    const std::uint64_t start = m_clock->NowMicroseconds();
    WritePattern(64);
    const std::uint64_t perByte = (m_clock->NowMicroseconds() - start) / 64;
    EXPECT_FALSE(m_timing->TakeFailure());
    EXPECT_EQ(m_scene.Chip().Counters().writesLost, 0u);
    for (DWORD b = 0; b < 64; ++b)
        ASSERT_EQ(m_scene.Chip().Contents().flash[b], Pattern(b));
    // No write can be followed before the chip's 4 ms are over; polling ends within a
    // read-back or two of it (each instruction is 224 bus cycles of 1 us here).
    EXPECT_GE(perByte, 4000u);
    EXPECT_LT(perByte, 4000u + 4 * 224u);
    EXPECT_EQ(m_timing->Statistics().nPolled, 64u);
    EXPECT_LT(m_timing->Statistics().nPollReads, 64u * 4);
}

// The bound is the AT90S8535's longest write (9 ms, at 3.2 V) and the margin: a 9 ms write
// passes at factor 1, a 12 ms write only with more.
TEST_F(FastTimingTest, AWriteSlowerThanTheByteWaitFailsWithItsAddressAndPassesWithMoreDelay) {
    SetFlashWrite(9000);
    Rig(1);
    Enter();
    WritePattern(4);
    EXPECT_FALSE(m_timing->TakeFailure());
    m_link->EndProgram();
    m_run.reset();
    m_port.Close();

    SetFlashWrite(12000);
    Rig(1);
    Enter();
    isp::WriteFlashByte(*m_link, 0x123, 0x5A);
    m_timing->FlashWriteWait(*m_link, 0x123, 0x5A);
    const auto failure = m_timing->TakeFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->nAddress, 0x123u);
    EXPECT_EQ(failure->nExpected, 0x5A);
    EXPECT_EQ(failure->nRead, 0xFF);
    EXPECT_FALSE(failure->bEeprom);
    EXPECT_FALSE(m_timing->TakeFailure()); // taken once
    m_link->EndProgram();
    m_run.reset();
    m_port.Close();

    Rig(2);
    Enter();
    WritePattern(8);
    EXPECT_FALSE(m_timing->TakeFailure());
    EXPECT_EQ(m_scene.Chip().Counters().writesLost, 0u);
}

TEST_F(FastTimingTest, ValuesPollingCannotSeeAreWaitedOutInFull) {
    Rig(2);
    Enter();
    m_clock->ClearSleeps();
    m_timing->FlashWriteWait(*m_link, 0, 0xFF);
    isp::WriteEepromByte(*m_link, 7, 0xFF);
    m_timing->EepromWriteWait(*m_link, 7, 0xFF);
    // (9 ms + 2 ms) x 2 each.
    EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{22, 22}));
    EXPECT_EQ(m_timing->Statistics().nWaited, 2u);

    // Any other EEPROM value is polled like the flash.
    isp::WriteEepromByte(*m_link, 8, 0x42);
    m_timing->EepromWriteWait(*m_link, 8, 0x42);
    EXPECT_EQ(m_timing->Statistics().nPolled, 1u);
    EXPECT_FALSE(m_timing->TakeFailure());
    EXPECT_EQ(m_scene.Chip().Contents().eeprom[8], 0x42);
}

TEST(FastTimingClock, HalfPeriodSpinsForItsMicrosecondsOnTheMonotonicClock) {
    isp::FastTiming timing(20, 1);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        timing.ClockDelay();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    EXPECT_GE(us, 2000);

    isp::FastTiming none(0, 1);
    const auto again = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i)
        none.ClockDelay();
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(1));
}

} // namespace
