#include "isp/WindowTiming.h"

#include "base/Clock.h"
#include "isp/DelayLimits.h"

#include <algorithm>

namespace isp {

void WindowTiming::BeginRun() {
    if (m_nRunDepth++ != 0)
        return;
    m_nSavedBit = m_nDelayBit;
    m_nSavedByte = m_nDelayByte;
    m_nDelayBit = std::clamp(m_nDelayBit, kSmallestRunDelay, kLargestDelay);
    m_nDelayByte = std::clamp(m_nDelayByte, kSmallestRunDelay, kLargestDelay);
}

void WindowTiming::EndRun() {
    if (m_nRunDepth == 0 || --m_nRunDepth != 0)
        return;
    m_nDelayBit = m_nSavedBit;
    m_nDelayByte = m_nSavedByte;
}

// The counter is volatile so that every decrement is really performed; the wait never
// sleeps or reads a clock, so its length is the processor's and only the factor tunes it.
void WindowTiming::ClockDelay() {
    for (UINT pass = 0; pass < m_nDelayBit; ++pass) {
        volatile unsigned counter = kCountdownPerPass;
        while (counter != 0)
            counter = counter - 1;
    }
}

void WindowTiming::ResetStepWait() {
    ::Sleep(m_nDelayByte * kResetStepMs);
}

void WindowTiming::ChipEraseWait(SerialLink&) {
    ::Sleep(m_nDelayByte * kChipEraseMs);
}

void WindowTiming::FlashWriteWait(SerialLink&, DWORD, BYTE) {
    ::Sleep(m_nDelayByte * kByteWriteMs);
}

// The EEPROM takes about as long per byte as the flash.
void WindowTiming::EepromWriteWait(SerialLink&, DWORD, BYTE) {
    ::Sleep(m_nDelayByte * kByteWriteMs);
}

void WindowTiming::LockBitsWait(SerialLink&) {
    ::Sleep(m_nDelayByte * kLockBitsMs);
}

void WindowTiming::FuseWriteWait(SerialLink&) {
    ::Sleep(m_nDelayByte * kLockBitsMs);
}

} // namespace isp
