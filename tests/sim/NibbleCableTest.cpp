#include "sim/NibbleCable.h"
#include "sim/SimulatedPc.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

constexpr std::uint16_t kBaseA = 0x378;
constexpr std::uint16_t kBaseB = 0x278;

// Two PS/2 ports of one PC joined by the cable, reached through raw register accesses.
class NibbleCableTest : public ::testing::Test {
protected:
    NibbleCableTest()
        : m_a(m_pc.InstallPort(kBaseA, sim::PortKind::Ps2)),
          m_b(m_pc.InstallPort(kBaseB, sim::PortKind::Ps2)) {
        m_cable.Connect(m_a, m_b);
    }
    ~NibbleCableTest() override {
        m_a.Attach(nullptr);
        m_b.Attach(nullptr);
    }

    // Status lines 3 to 7 as levels (the register inverts BUSY).
    std::uint8_t StatusLines(std::uint16_t base) {
        return static_cast<std::uint8_t>((m_pc.Io().Read(base + 1) ^ 0x80) & 0xF8);
    }

    platform::ScopedVirtualClock m_clock;
    sim::SimulatedPc m_pc;
    sim::ParallelPortHardware& m_a;
    sim::ParallelPortHardware& m_b;
    sim::NibbleCable m_cable;
};

TEST_F(NibbleCableTest, DataBitsZeroToFourDriveTheOtherEndsStatusBitsThreeToSeven) {
    for (unsigned a = 0; a < 256; ++a) {
        const auto b = static_cast<std::uint8_t>(0xFF - a);
        m_pc.Io().Write(kBaseA, static_cast<std::uint8_t>(a));
        m_pc.Io().Write(kBaseB, b);
        SCOPED_TRACE(a);
        // D0 -> ERROR (3), D1 -> SELECT (4), D2 -> PAPER OUT (5), D3 -> ACK (6), D4 -> BUSY (7).
        EXPECT_EQ(StatusLines(kBaseB), static_cast<std::uint8_t>((a & 0x1F) << 3));
        EXPECT_EQ(StatusLines(kBaseA), static_cast<std::uint8_t>((b & 0x1F) << 3));
    }
}

TEST_F(NibbleCableTest, AnEndWhoseDataLinesAreInputsDrivesNothingAndTheOtherEndReadsHigh) {
    m_pc.Io().Write(kBaseA, 0x00);
    EXPECT_EQ(StatusLines(kBaseB), 0x00);
    m_pc.Io().Write(kBaseA + 2, 0x20); // data lines of end A turned into inputs
    EXPECT_EQ(StatusLines(kBaseB), 0xF8);
    // Nothing drives end A's data pins either.
    EXPECT_EQ(m_pc.Io().Read(kBaseA), 0xFF);
}

TEST_F(NibbleCableTest, CarriesEveryValueBetweenTwoThreadsDrivingTheTwoEnds) {
    // End B echoes whatever appears on its status lines; end A sends a run of values and
    // waits for each echo. A value lost or seen stale between the threads stalls the run.
    constexpr int kRounds = 20000;
    std::atomic<bool> stop{false};
    std::thread echo([&] {
        std::uint8_t last = 0xFF;
        while (!stop.load()) {
            const std::uint8_t seen = static_cast<std::uint8_t>(StatusLines(kBaseB) >> 3);
            if (seen != last) {
                last = seen;
                m_pc.Io().Write(kBaseB, seen);
            }
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int completed = 0;
    for (int i = 0; i < kRounds; ++i) {
        const auto value = static_cast<std::uint8_t>(i % 31); // consecutive values differ
        m_pc.Io().Write(kBaseA, value);
        bool echoed = false;
        while (!echoed && std::chrono::steady_clock::now() < deadline)
            echoed = (StatusLines(kBaseA) >> 3) == value;
        if (!echoed)
            break;
        ++completed;
    }
    stop = true;
    echo.join();
    EXPECT_EQ(completed, kRounds);
}

// A poller that keeps seeing the same lines gives its processor away until the other end
// moves, instead of spinning: on a machine busy with other programs a spinning poller and
// the thread it waits for take turns at the scheduler's pace, and every handshake of a
// transfer then costs milliseconds. The poller's own processor time while it waits shows
// which it does; a busy machine only gives it less.
TEST_F(NibbleCableTest, APollerWaitingForTheOtherEndSleepsMostOfTheTime) {
    m_pc.Io().Write(kBaseB, 0x00);
    constexpr auto kWait = std::chrono::milliseconds(300);
    std::atomic<bool> polling{false};
    double cpuSeconds = 0;
    std::thread poller([&] {
        timespec start{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        polling = true;
        while (StatusLines(kBaseA) == 0x00) {
        }
        timespec end{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        cpuSeconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                     static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
    });
    while (!polling)
        std::this_thread::yield();
    std::this_thread::sleep_for(kWait);
    m_pc.Io().Write(kBaseB, 0x01);
    poller.join();

    const double waited = std::chrono::duration<double>(kWait).count();
    std::printf("poller used %.3f s of processor time in %.3f s\n", cpuSeconds, waited);
    EXPECT_LT(cpuSeconds, waited / 2);
}

} // namespace
