#include "isp/FastTiming.h"

#include "base/Clock.h"
#include "isp/Instructions.h"
#include "isp/SerialLink.h"

#include <algorithm>
#include <chrono>

namespace isp {

namespace {

// The sleep before the first read-back is learned as the run goes: a little shorter after
// a byte that was done at its first read-back (the write may take less time than that),
// longer after one that was not. The steps are small against a write of milliseconds, and
// the upward one is larger, so that most first read-backs find the byte done.
constexpr std::uint64_t kShorterMicroseconds = 10;
constexpr std::uint64_t kLongerMicroseconds = 40;
// Between read-backs while a byte is not done yet: short, for the byte is due any moment.
constexpr std::uint64_t kRetryMicroseconds = 20;
// While nothing has been learned (the first write of a run), read-backs this far apart
// find out how long a write takes without spinning.
constexpr std::uint64_t kSearchMicroseconds = 100;

std::uint64_t Now() {
    return platform::CurrentClock().NowMicroseconds();
}

// Whole milliseconds, rounded up, so that a wait is never shorter than asked.
DWORD Milliseconds(std::uint64_t us) {
    return static_cast<DWORD>((us + 999) / 1000);
}

} // namespace

void FastTiming::BeginRun() {
    m_nResetStep = 0;
}

// A spin on the monotonic clock: the half period is a few microseconds, far below what a
// sleep can do. It reads the steady clock itself, not the platform's clock, so that it is
// the same real wait whichever clock a test has installed.
void FastTiming::ClockDelay() {
    if (m_nHalfPeriodUs == 0)
        return;
    const auto end = std::chrono::steady_clock::now() + std::chrono::microseconds(m_nHalfPeriodUs);
    while (std::chrono::steady_clock::now() < end) {
    }
}

// The link calls this after each of the four steps: SCK low, RESET low, RESET high, RESET
// low. Only after the last does the chip need its 20 ms before Programming Enable.
void FastTiming::ResetStepWait(SerialLink& link) {
    const bool last = m_nResetStep % 4 == 3;
    ++m_nResetStep;
    link.Wait(last ? m_nDelayByte * kResetToEnableMs : kResetPulseMs);
}

// The erase cannot be polled (an erased byte reads 0xFF as a busy one does).
void FastTiming::ChipEraseWait(SerialLink& link) {
    link.Wait(Milliseconds(ChipEraseWaitMicroseconds()));
}

void FastTiming::WaitFull(SerialLink& link, std::uint64_t us) {
    ++m_statistics.nWaited;
    link.Wait(Milliseconds(us));
}

template <typename Read>
void FastTiming::Poll(Read read, DWORD nAddress, BYTE nValue, bool bEeprom, std::uint64_t bound) {
    ++m_statistics.nPolled;
    const std::uint64_t start = Now();
    const bool learned = m_nFirstReadSleepUs != 0;
    if (learned)
        platform::CurrentClock().SleepMicroseconds(std::min(m_nFirstReadSleepUs, bound));
    unsigned reads = 0;
    std::uint64_t lastMiss = 0;
    for (;;) {
        const std::uint64_t readStart = Now() - start;
        const BYTE got = read();
        ++reads;
        ++m_statistics.nPollReads;
        if (got == nValue) {
            m_statistics.nWaitMicroseconds += Now() - start;
            if (reads == 1)
                m_nFirstReadSleepUs = m_nFirstReadSleepUs > kShorterMicroseconds
                                          ? m_nFirstReadSleepUs - kShorterMicroseconds
                                          : 0;
            else
                // The byte was done after the last read-back that missed it began.
                m_nFirstReadSleepUs = std::max(m_nFirstReadSleepUs + kLongerMicroseconds, lastMiss);
            return;
        }
        // The bound is met by a read-back that began after it: one that began before may
        // have sampled the cell a moment before the write ended.
        if (readStart > bound) {
            if (!m_failure)
                m_failure = PollFailure{nAddress, nValue, got, bEeprom};
            m_nFirstReadSleepUs = 0;
            return;
        }
        lastMiss = readStart;
        const std::uint64_t now = Now() - start;
        const std::uint64_t pause = learned ? kRetryMicroseconds : kSearchMicroseconds;
        platform::CurrentClock().SleepMicroseconds(now < bound ? std::min(pause, bound + 1 - now)
                                                               : pause);
    }
}

void FastTiming::FlashWriteWait(SerialLink& link, DWORD nByte, BYTE nValue) {
    if (!m_part->FlashValuePollable(nValue)) {
        WaitFull(link, ByteWaitBoundMicroseconds());
        return;
    }
    Poll([&] { return ReadFlashByte(link, nByte); }, nByte, nValue, false,
         ByteWaitBoundMicroseconds());
}

void FastTiming::EepromWriteWait(SerialLink& link, DWORD nAddress, BYTE nValue) {
    if (!m_part->EepromValuePollable(nValue)) {
        WaitFull(link, EepromWaitBoundMicroseconds());
        return;
    }
    Poll([&] { return ReadEepromByte(link, nAddress); }, nAddress, nValue, true,
         EepromWaitBoundMicroseconds());
}

// The lock and fuse cells are written as a flash byte is, and cannot be polled.
void FastTiming::LockBitsWait(SerialLink& link) {
    link.Wait(Milliseconds(ByteWaitBoundMicroseconds()));
}

void FastTiming::FuseWriteWait(SerialLink& link) {
    link.Wait(Milliseconds(ByteWaitBoundMicroseconds()));
}

std::optional<FastTiming::PollFailure> FastTiming::TakeFailure() {
    std::optional<PollFailure> failure = m_failure;
    m_failure.reset();
    return failure;
}

} // namespace isp
