#include "base/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(VirtualClockTest, SleepAdvancesAtOnceAndIsRecorded) {
    platform::ScopedVirtualClock clock;
    const DWORD start = GetTickCount();
    Sleep(600);
    Sleep(4);
    EXPECT_EQ(GetTickCount() - start, 604u);
    EXPECT_EQ(clock->Sleeps(), (std::vector<DWORD>{600, 4}));
    EXPECT_EQ(clock->TotalSleptMilliseconds(), 604u);
}

TEST(VirtualClockTest, BusCyclesFromSeveralThreadsAllCount) {
    platform::ScopedVirtualClock clock;
    const auto start = clock->NowMicroseconds();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 25000; ++i)
                platform::CurrentClock().BusCycle();
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(clock->NowMicroseconds() - start, 100000u);
}

TEST(VirtualClockTest, TickCountWrapsWithoutHarmInUnsignedDifferences) {
    platform::ScopedVirtualClock clock;
    clock->Advance((0xFFFFFFFFull - GetTickCount() - 5) * 1000);
    const DWORD before = GetTickCount();
    Sleep(10);
    EXPECT_LT(GetTickCount(), before); // wrapped
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 10u);
}

// The window keeps itself alive during a wait; the wait must stay one Sleep of its length.
TEST(VirtualClockTest, AWaitKeptAliveCountsAsOneSleepAndMovesOnInSlices) {
    platform::ScopedVirtualClock clock;
    const std::uint64_t start = clock->NowMicroseconds();
    std::vector<std::uint64_t> seen;
    platform::SleepKeepingAlive(25, [&] { seen.push_back(clock->NowMicroseconds() - start); });
    EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 10'000, 20'000, 25'000}));
    EXPECT_EQ(clock->Sleeps(), std::vector<DWORD>{25});

    seen.clear();
    platform::SleepKeepingAlive(0, [&] { seen.push_back(0); });
    EXPECT_EQ(seen.size(), 1u) << "a wait of 0 still lets the window breathe once";
    EXPECT_EQ(clock->Sleeps(), (std::vector<DWORD>{25, 0}));
}

// On the real clock the time the keep-alive takes is part of the wait, not added to it.
TEST(RealClockTest, AWaitKeptAliveLastsItsLengthWithTheCallbackInside) {
    auto& clock = platform::CurrentClock();
    int calls = 0;
    const auto start = clock.NowMicroseconds();
    platform::SleepKeepingAlive(60, [&] {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    });
    const auto elapsed = clock.NowMicroseconds() - start;
    EXPECT_GE(elapsed, 60'000u);
    EXPECT_LT(elapsed, 60'000u + 2 * 4'000u + 40'000u); // one callback late at most, and slack
    EXPECT_GE(calls, 4);
}

TEST(RealClockTest, IsInstalledAgainAfterAVirtualOne) {
    { platform::ScopedVirtualClock clock; }
    const auto first = platform::CurrentClock().NowMicroseconds();
    Sleep(2);
    EXPECT_GE(platform::CurrentClock().NowMicroseconds() - first, 2000u);
}

} // namespace
