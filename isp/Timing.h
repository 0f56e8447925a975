// The timing of a programming run, as a policy the front end chooses: how long half a bit
// clock period lasts and how each step that the chip needs time for is waited out. The
// window uses WindowTiming (its two delay factors); a faster front end may measure the bit
// clock on the monotonic clock and poll the chip instead of sleeping, because every wait
// receives the link and what was just written. A policy that sleeps does so through
// SerialLink::Wait, which keeps the front end alive meanwhile.
#pragma once

#include "base/WinTypes.h"

#include <optional>

namespace isp {

class SerialLink;

// A written byte that a timing which reads its writes back found not done in time, or
// holding another value.
struct WriteFailure {
    DWORD nAddress;
    BYTE nExpected;
    BYTE nRead;
    bool bEeprom;
};

class TimingPolicy {
public:
    virtual ~TimingPolicy() = default;

    // A programming run begins and ends (ends also when an exception leaves it): a policy
    // may fix its parameters for the run's length.
    virtual void BeginRun() {}
    virtual void EndRun() {}

    // Half a period of the bit clock: once after SCK rises, once after it falls.
    virtual void ClockDelay() = 0;
    // Each of the four steps of the reset sequence into serial programming mode.
    virtual void ResetStepWait(SerialLink& link) = 0;
    // After Chip Erase.
    virtual void ChipEraseWait(SerialLink& link) = 0;
    // After a Write Program Memory of byte nByte (word nByte / 2) with nValue.
    virtual void FlashWriteWait(SerialLink& link, DWORD nByte, BYTE nValue) = 0;
    // After a Write EEPROM Memory of nAddress with nValue.
    virtual void EepromWriteWait(SerialLink& link, DWORD nAddress, BYTE nValue) = 0;
    // After Write Lock Bits and after Write FSTRT.
    virtual void LockBitsWait(SerialLink& link) = 0;
    virtual void FuseWriteWait(SerialLink& link) = 0;
    // The first write since the last call that did not read back, for a timing that reads
    // its writes back; nothing for one that only waits.
    virtual std::optional<WriteFailure> TakeWriteFailure() { return std::nullopt; }
};

// Calls BeginRun on construction and EndRun on destruction, however the run ends.
class TimingRun {
public:
    explicit TimingRun(TimingPolicy& timing) : m_timing(timing) { m_timing.BeginRun(); }
    ~TimingRun() { m_timing.EndRun(); }
    TimingRun(const TimingRun&) = delete;
    TimingRun& operator=(const TimingRun&) = delete;

private:
    TimingPolicy& m_timing;
};

} // namespace isp
