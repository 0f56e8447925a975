// The command line's timing: as fast as the chip allows, and checked.
//
// The bit clock's half period is measured in microseconds on the monotonic clock (a spin:
// it is far shorter than any sleep). The reset sequence waits what the chip needs, 20 ms
// after RESET before Programming Enable, not the window's 800 ms. A written byte is polled
// as the datasheet describes (the address reads 0xFF until the write is done), first
// sleeping for about the time the writes before it took, then reading back; the wait is bounded
// by the byte delay factor times 4 ms, and a byte that has not read back by then is
// recorded as a failure for the caller to report.
#pragma once

#include "isp/Timing.h"

#include <cstdint>
#include <optional>

namespace isp {

class FastTiming : public TimingPolicy {
public:
    // Milliseconds per unit of the byte delay factor.
    static constexpr UINT kResetToEnableMs = 20;
    static constexpr UINT kByteWriteMs = 4;
    static constexpr UINT kChipEraseMs = 20;
    static constexpr UINT kFuseWriteMs = 5;
    // The steps of the reset sequence before its last (the RESET pulse and the levels
    // around it) need only a few clock cycles of the chip.
    static constexpr UINT kResetPulseMs = 1;

    // A byte that did not read back within the bound.
    struct PollFailure {
        DWORD nAddress;
        BYTE nExpected;
        BYTE nRead;
        bool bEeprom;
    };
    // How the writes of a run went, for the summary.
    struct WriteStatistics {
        unsigned nPolled = 0; // writes checked by reading back
        unsigned nWaited = 0; // writes of a value polling cannot see, waited out in full
        std::uint64_t nPollReads = 0;
        std::uint64_t nWaitMicroseconds = 0; // from the end of a write to its read-back
    };

    FastTiming(unsigned nSckHalfPeriodUs, UINT nDelayByte)
        : m_nHalfPeriodUs(nSckHalfPeriodUs), m_nDelayByte(nDelayByte < 1 ? 1 : nDelayByte) {}

    unsigned HalfPeriodMicroseconds() const { return m_nHalfPeriodUs; }
    std::uint64_t ByteWaitBoundMicroseconds() const {
        return m_nDelayByte * kByteWriteMs * 1000ull;
    }

    void BeginRun() override;
    void ClockDelay() override;
    void ResetStepWait(SerialLink& link) override;
    void ChipEraseWait(SerialLink& link) override;
    void FlashWriteWait(SerialLink& link, DWORD nByte, BYTE nValue) override;
    void EepromWriteWait(SerialLink& link, DWORD nAddress, BYTE nValue) override;
    void LockBitsWait(SerialLink& link) override;
    void FuseWriteWait(SerialLink& link) override;

    // The first byte that did not read back in time since the last call, if any.
    std::optional<PollFailure> TakeFailure();
    const WriteStatistics& Statistics() const { return m_statistics; }

private:
    template <typename Read> void Poll(Read read, DWORD nAddress, BYTE nValue, bool bEeprom);
    void WaitFullByte(SerialLink& link);

    unsigned m_nHalfPeriodUs;
    UINT m_nDelayByte;
    unsigned m_nResetStep = 0;
    // How long a poll sleeps before its first read-back, learned from the writes of the
    // run; 0 while nothing is learned.
    std::uint64_t m_nFirstReadSleepUs = 0;
    std::optional<PollFailure> m_failure;
    WriteStatistics m_statistics;
};

} // namespace isp
