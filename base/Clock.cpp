#include "base/Clock.h"

#include <algorithm>
#include <chrono>
#include <sys/prctl.h>
#include <thread>

namespace platform {

std::uint64_t RealClock::NowMicroseconds() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

// Programming a chip sleeps thousands of times in a row; the kernel's default timer slack
// of 50 us per sleep would add up to seconds. 1 us is plenty for these waits (the slack
// belongs to the calling thread).
void UsePreciseTimerSlack() {
    thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0) == 0;
    (void)precise;
}

} // namespace

void RealClock::SleepMilliseconds(DWORD ms) {
    UsePreciseTimerSlack();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Sleeps to a deadline rather than adding slices up, so that the time keepAlive takes is
// part of the wait and not added to it.
void RealClock::SleepMilliseconds(DWORD ms, const std::function<void()>& keepAlive) {
    const std::uint64_t deadline = NowMicroseconds() + static_cast<std::uint64_t>(ms) * 1000u;
    for (;;) {
        keepAlive();
        const std::uint64_t now = NowMicroseconds();
        if (now >= deadline)
            return;
        const std::uint64_t left = deadline - now;
        const std::uint64_t slice =
            std::min<std::uint64_t>(left, static_cast<std::uint64_t>(kKeepAliveSliceMs) * 1000u);
        UsePreciseTimerSlack();
        std::this_thread::sleep_for(std::chrono::microseconds(slice));
    }
}

void VirtualClock::SleepMilliseconds(DWORD ms, const std::function<void()>& keepAlive) {
    {
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(ms);
    }
    DWORD left = ms;
    for (;;) {
        keepAlive();
        if (left == 0)
            return;
        const DWORD slice = std::min(left, kKeepAliveSliceMs);
        m_now.fetch_add(static_cast<std::uint64_t>(slice) * 1000u);
        left -= slice;
    }
}

void RealClock::SleepMicroseconds(std::uint64_t us) {
    UsePreciseTimerSlack();
    std::this_thread::sleep_for(std::chrono::microseconds(us));
}

void VirtualClock::SleepMilliseconds(DWORD ms) {
    {
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(ms);
    }
    m_now.fetch_add(static_cast<std::uint64_t>(ms) * 1000u);
}

std::vector<DWORD> VirtualClock::Sleeps() const {
    std::lock_guard lock(m_mutex);
    return m_sleeps;
}

std::uint64_t VirtualClock::TotalSleptMilliseconds() const {
    std::lock_guard lock(m_mutex);
    std::uint64_t total = 0;
    for (DWORD ms : m_sleeps)
        total += ms;
    return total;
}

void VirtualClock::ClearSleeps() {
    std::lock_guard lock(m_mutex);
    m_sleeps.clear();
}

namespace {
RealClock g_realClock;
std::atomic<Clock*> g_clock{&g_realClock};
} // namespace

Clock& CurrentClock() {
    return *g_clock.load(std::memory_order_acquire);
}

void InstallClock(Clock* clock) {
    g_clock.store(clock != nullptr ? clock : &g_realClock, std::memory_order_release);
}

} // namespace platform

DWORD GetTickCount() {
    return static_cast<DWORD>(platform::CurrentClock().NowMicroseconds() / 1000u);
}

void Sleep(DWORD ms) {
    platform::CurrentClock().SleepMilliseconds(ms);
}

void platform::SleepKeepingAlive(DWORD ms, const std::function<void()>& keepAlive) {
    CurrentClock().SleepMilliseconds(ms, keepAlive);
}
