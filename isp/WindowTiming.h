// The window's timing: the bit clock as m_nDelayBit passes of 5500 decrements of a busy
// counter, every wait a Sleep of the byte delay factor times a fixed number of milliseconds.
// The factors are the owner's variables, read at each use; for the length of a run they are
// held between 1 and 100, and given back as they were when it ends.
#pragma once

#include "isp/Part.h"
#include "isp/Timing.h"

namespace isp {

class WindowTiming : public TimingPolicy {
public:
    // Milliseconds per unit of the byte delay factor.
    static constexpr UINT kResetStepMs = 200;
    static constexpr UINT kChipEraseMs = 10;
    static constexpr UINT kByteWriteMs = 4;
    static constexpr UINT kLockBitsMs = 100;
    static constexpr unsigned kCountdownPerPass = 5500;

    WindowTiming(UINT& nDelayBit, UINT& nDelayByte)
        : m_nDelayBit(nDelayBit), m_nDelayByte(nDelayByte) {}

    // The part whose waits the runs take: the AT90S8535 keeps the window's own (4 ms a
    // byte, 10 ms after Chip Erase); another part waits its datasheet's longest write and
    // erase times (at its lowest supply voltage), in whole milliseconds, times the byte
    // delay factor.
    void SetPart(const Part& part) { m_part = &part; }

    void BeginRun() override;
    void EndRun() override;
    void ClockDelay() override;
    void ResetStepWait(SerialLink& link) override;
    void ChipEraseWait(SerialLink& link) override;
    void FlashWriteWait(SerialLink& link, DWORD nByte, BYTE nValue) override;
    void EepromWriteWait(SerialLink& link, DWORD nAddress, BYTE nValue) override;
    void LockBitsWait(SerialLink& link) override;
    void FuseWriteWait(SerialLink& link) override;

private:
    UINT& m_nDelayBit;
    UINT& m_nDelayByte;
    int m_nRunDepth = 0;
    UINT m_nSavedBit = 0;
    UINT m_nSavedByte = 0;
    const Part* m_part = &DefaultPart();
};

} // namespace isp
