// The command line's timing: as fast as the chip allows, and checked.
//
// The bit clock's half period is measured in microseconds on the monotonic clock (a spin:
// it is far shorter than any sleep). The reset sequence waits what the chip needs, 20 ms
// after RESET before Programming Enable, not the window's 800 ms. A written byte is polled
// as the datasheet describes (the address reads the part's busy value until the write is
// done), first sleeping for about the time the writes before it took, then reading back.
// The wait is bounded by the part's longest datasheet wait (at the lowest supply voltage
// it lists, so that a board at 3 V works) plus kMarginMicroseconds, times the byte delay
// factor; a byte that has not read back by then is recorded as a failure for the caller to
// report. A byte whose value is the part's busy value cannot be polled and gets that whole
// wait, as does every byte of a part that cannot be polled at all.
#pragma once

#include "isp/Part.h"
#include "isp/Timing.h"

#include <cstdint>
#include <optional>

namespace isp {

class FastTiming : public TimingPolicy {
public:
    // Milliseconds per unit of the byte delay factor.
    static constexpr UINT kResetToEnableMs = 20;
    // What every datasheet wait is given beyond its figure: a chip at the edge of its
    // supply range, a slow cell.
    static constexpr std::uint64_t kMarginMicroseconds = 2'000;
    // The steps of the reset sequence before its last (the RESET pulse and the levels
    // around it) need only a few clock cycles of the chip.
    static constexpr UINT kResetPulseMs = 1;

    // A byte that did not read back within the bound.
    using PollFailure = WriteFailure;
    // How the writes of a run went, for the summary.
    struct WriteStatistics {
        unsigned nPolled = 0; // writes checked by reading back
        unsigned nWaited = 0; // writes of a value polling cannot see, waited out in full
        std::uint64_t nPollReads = 0;
        std::uint64_t nWaitMicroseconds = 0; // from the end of a write to its read-back
    };

    FastTiming(unsigned nSckHalfPeriodUs, UINT nDelayByte)
        : m_nHalfPeriodUs(nSckHalfPeriodUs), m_nDelayByte(nDelayByte < 1 ? 1 : nDelayByte) {}

    // The part whose waits and busy values the timing follows; the AT90S8535 by default.
    void SetPart(const Part& part) { m_part = &part; }
    const Part& CurrentPart() const { return *m_part; }

    unsigned HalfPeriodMicroseconds() const { return m_nHalfPeriodUs; }
    // The longest a written flash byte (EEPROM byte, Chip Erase) is given.
    std::uint64_t ByteWaitBoundMicroseconds() const { return Bound(m_part->LongestFlashWriteUs()); }
    std::uint64_t EepromWaitBoundMicroseconds() const {
        return Bound(m_part->LongestEepromWriteUs());
    }
    std::uint64_t ChipEraseWaitMicroseconds() const { return Bound(m_part->LongestChipEraseUs()); }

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
    std::optional<WriteFailure> TakeWriteFailure() override { return TakeFailure(); }
    const WriteStatistics& Statistics() const { return m_statistics; }

private:
    std::uint64_t Bound(std::uint64_t datasheetUs) const {
        return (datasheetUs + kMarginMicroseconds) * m_nDelayByte;
    }
    template <typename Read>
    void Poll(Read read, DWORD nAddress, BYTE nValue, bool bEeprom, std::uint64_t bound);
    void WaitFull(SerialLink& link, std::uint64_t us);

    unsigned m_nHalfPeriodUs;
    UINT m_nDelayByte;
    const Part* m_part = &DefaultPart();
    unsigned m_nResetStep = 0;
    // How long a poll sleeps before its first read-back, learned from the writes of the
    // run; 0 while nothing is learned.
    std::uint64_t m_nFirstReadSleepUs = 0;
    std::optional<PollFailure> m_failure;
    WriteStatistics m_statistics;
};

} // namespace isp
