// The process-wide clock behind GetTickCount and Sleep: the real monotonic clock, or a
// virtual one for tests in which Sleep advances time at once and every simulated port
// access advances it by one bus cycle.
#pragma once

#include "base/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time since an arbitrary origin.
    virtual std::uint64_t NowMicroseconds() = 0;
    virtual void SleepMilliseconds(DWORD ms) = 0;
    // The same wait, cut into slices of at most kKeepAliveSliceMs with keepAlive called
    // before each slice and once after the last, so that a window stays responsive during a
    // long wait. It counts as one Sleep of ms: the wait is neither shorter nor recorded as
    // several.
    virtual void SleepMilliseconds(DWORD ms, const std::function<void()>& keepAlive) = 0;
    static constexpr DWORD kKeepAliveSliceMs = 10;
    // A sleep finer than a millisecond, for waits that are then checked by polling. A clock
    // that only sleeps whole milliseconds sleeps at least as long as asked.
    virtual void SleepMicroseconds(std::uint64_t us) {
        SleepMilliseconds(static_cast<DWORD>((us + 999) / 1000));
    }
    // One access of a simulated I/O port; the virtual clock moves on by one bus cycle.
    virtual void BusCycle() = 0;
};

class RealClock final : public Clock {
public:
    std::uint64_t NowMicroseconds() override;
    void SleepMilliseconds(DWORD ms) override;
    void SleepMilliseconds(DWORD ms, const std::function<void()>& keepAlive) override;
    void SleepMicroseconds(std::uint64_t us) override;
    void BusCycle() override {}
};

// Deterministic time for tests. Safe to use from several threads.
class VirtualClock final : public Clock {
public:
    static constexpr std::uint64_t kDefaultBusCycleMicroseconds = 1;

    std::uint64_t NowMicroseconds() override { return m_now.load(std::memory_order_relaxed); }
    void SleepMilliseconds(DWORD ms) override;
    // Time moves on slice by slice, so keepAlive sees the virtual time inside the wait.
    void SleepMilliseconds(DWORD ms, const std::function<void()>& keepAlive) override;
    // Advances time at once; not recorded among the Sleeps, which are the millisecond ones.
    void SleepMicroseconds(std::uint64_t us) override { m_now.fetch_add(us); }
    void BusCycle() override { m_now.fetch_add(m_busCycle, std::memory_order_relaxed); }

    void Advance(std::uint64_t microseconds) { m_now.fetch_add(microseconds); }
    void SetBusCycleMicroseconds(std::uint64_t us) { m_busCycle = us; }
    // Every Sleep request in order, in milliseconds.
    std::vector<DWORD> Sleeps() const;
    std::uint64_t TotalSleptMilliseconds() const;
    void ClearSleeps();

private:
    std::atomic<std::uint64_t> m_now{1'000'000};
    std::uint64_t m_busCycle = kDefaultBusCycleMicroseconds;
    mutable std::mutex m_mutex;
    std::vector<DWORD> m_sleeps;
};

// The clock in use; the real one unless a test installed another.
Clock& CurrentClock();
// Installs a clock for the whole process; nullptr goes back to the real clock.
void InstallClock(Clock* clock);

// Installs a virtual clock for the lifetime of the object.
class ScopedVirtualClock {
public:
    ScopedVirtualClock() { InstallClock(&m_clock); }
    ~ScopedVirtualClock() { InstallClock(nullptr); }
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
    VirtualClock& operator*() { return m_clock; }
    VirtualClock* operator->() { return &m_clock; }

private:
    VirtualClock m_clock;
};

} // namespace platform

// Milliseconds since an arbitrary origin, wrapping at 2^32.
DWORD GetTickCount();
void Sleep(DWORD ms);

namespace platform {
// Sleep(ms), calling keepAlive between slices of the wait (Clock::SleepMilliseconds).
void SleepKeepingAlive(DWORD ms, const std::function<void()>& keepAlive);
} // namespace platform
