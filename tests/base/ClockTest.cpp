#include "base/Clock.h"

#include <gtest/gtest.h>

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

TEST(RealClockTest, IsInstalledAgainAfterAVirtualOne) {
    { platform::ScopedVirtualClock clock; }
    const auto first = platform::CurrentClock().NowMicroseconds();
    Sleep(2);
    EXPECT_GE(platform::CurrentClock().NowMicroseconds() - first, 2000u);
}

} // namespace
