#include "isp/WindowTiming.h"

#include "isp/DelayLimits.h"
#include "isp/SerialLink.h"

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

void WindowTiming::ResetStepWait(SerialLink& link) {
    link.Wait(m_nDelayByte * kResetStepMs);
}

namespace {

DWORD WholeMilliseconds(std::uint32_t us) {
    return (us + 999) / 1000;
}

} // namespace

void WindowTiming::ChipEraseWait(SerialLink& link) {
    const DWORD ms =
        m_part == &DefaultPart() ? kChipEraseMs : WholeMilliseconds(m_part->LongestChipEraseUs());
    link.Wait(m_nDelayByte * ms);
}

void WindowTiming::FlashWriteWait(SerialLink& link, DWORD, BYTE) {
    const DWORD ms =
        m_part == &DefaultPart() ? kByteWriteMs : WholeMilliseconds(m_part->LongestFlashWriteUs());
    link.Wait(m_nDelayByte * ms);
}

// The EEPROM takes about as long per byte as the flash.
void WindowTiming::EepromWriteWait(SerialLink& link, DWORD, BYTE) {
    const DWORD ms =
        m_part == &DefaultPart() ? kByteWriteMs : WholeMilliseconds(m_part->LongestEepromWriteUs());
    link.Wait(m_nDelayByte * ms);
}

void WindowTiming::LockBitsWait(SerialLink& link) {
    link.Wait(m_nDelayByte * kLockBitsMs);
}

void WindowTiming::FuseWriteWait(SerialLink& link) {
    link.Wait(m_nDelayByte * kLockBitsMs);
}

} // namespace isp
