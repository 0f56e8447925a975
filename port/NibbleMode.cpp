// Nibble-mode byte transfer between two PCs joined by a nibble cable.
//
// Each side drives D0-D4 and reads them back on the other side's status bits 3 to 7. D3
// arrives as status bit 6 (ACK) and carries the handshake; the other four lines carry a
// nibble. A byte goes as its low nibble and then its high nibble, each in two steps: the
// sender puts the nibble up with the handshake low ("coming"), the receiver answers low,
// the sender raises the handshake ("valid"), the receiver takes the nibble and answers
// high. Both sides end every byte with D3 high, the idle level the next byte starts from.
#include "base/Clock.h"
#include "platform/Assert.h"
#include "port/ParallelPort.h"

namespace {

constexpr int kHandshakeOut = 0x08; // data bit 3
constexpr int kHandshakeIn = 0x40;  // status bit 6, the other side's data bit 3

// The data value that carries bits 0-3 of b: bits 0-2 on D0-D2, bit 3 on D4.
constexpr int LowNibbleData(BYTE b) {
    return (b & 0x07) | ((b & 0x08) << 1);
}
// The data value that carries bits 4-7 of b, laid out the same way.
constexpr int HighNibbleData(BYTE b) {
    return ((b & 0x70) >> 4) | ((b & 0x80) >> 3);
}
// The four bits a status value carries: status bits 3-5 and 7.
constexpr BYTE NibbleFromStatus(int status) {
    return static_cast<BYTE>(((status >> 3) & 0x07) | ((status & 0x80) >> 4));
}

// Polls the status until the other side's handshake has the awaited level. All waits of
// one byte share the window that opened at dwStart; the window is checked before the
// status just read is looked at, so a late answer never counts. The status of the last
// poll is left in nStatus. No sleeping: the other side answers within microseconds.
bool AwaitHandshake(CParallelPort& port, DWORD dwStart, bool bHigh, int& nStatus) {
    const DWORD dwTimeout = port.GetTimeout();
    for (;;) {
        nStatus = port.ReadStatus();
        if (GetTickCount() - dwStart > dwTimeout)
            return false;
        if (((nStatus & kHandshakeIn) != 0) == bHigh)
            return true;
    }
}

} // namespace

BOOL CParallelPort::WriteByteUsingNibbleMode(BYTE byte) {
    ASSERT(IsOpen());
    if (!IsOpen())
        return FALSE;

    const int nLow = LowNibbleData(byte);
    const int nHigh = HighNibbleData(byte);
    const DWORD dwStart = GetTickCount();
    int nStatus = 0;

    if (!AwaitHandshake(*this, dwStart, true, nStatus)) // receiver idle
        return FALSE;
    WriteData(nLow); // low nibble coming
    if (!AwaitHandshake(*this, dwStart, false, nStatus))
        return FALSE;
    WriteData(nLow | kHandshakeOut);                    // low nibble valid
    if (!AwaitHandshake(*this, dwStart, true, nStatus)) // taken
        return FALSE;
    WriteData(nHigh);
    if (!AwaitHandshake(*this, dwStart, false, nStatus))
        return FALSE;
    WriteData(nHigh | kHandshakeOut);
    return TRUE;
}

BOOL CParallelPort::ReadByteUsingNibbleMode(BYTE& byte) {
    ASSERT(IsOpen());
    if (!IsOpen())
        return FALSE;

    const DWORD dwStart = GetTickCount();
    int nLowStatus = 0;
    int nHighStatus = 0;
    int nStatus = 0;

    if (!AwaitHandshake(*this, dwStart, false, nStatus)) // low nibble coming
        return FALSE;
    WriteData(0x00);
    if (!AwaitHandshake(*this, dwStart, true, nLowStatus)) // low nibble valid
        return FALSE;
    WriteData(kHandshakeOut);
    if (!AwaitHandshake(*this, dwStart, false, nStatus))
        return FALSE;
    WriteData(0x00);
    if (!AwaitHandshake(*this, dwStart, true, nHighStatus))
        return FALSE;
    WriteData(kHandshakeOut);

    byte = static_cast<BYTE>(NibbleFromStatus(nLowStatus) | (NibbleFromStatus(nHighStatus) << 4));
    return TRUE;
}

BOOL CParallelPort::ReadUsingNibbleMode(void* lpBuf, DWORD dwBytes) {
    ASSERT(lpBuf != nullptr);
    if (lpBuf == nullptr)
        return dwBytes == 0;
    BYTE* pBytes = static_cast<BYTE*>(lpBuf);
    for (DWORD i = 0; i < dwBytes; ++i) {
        if (!ReadByteUsingNibbleMode(pBytes[i]))
            return FALSE;
    }
    return TRUE;
}

BOOL CParallelPort::WriteUsingNibbleMode(const void* lpBuf, DWORD dwBytes) {
    ASSERT(lpBuf != nullptr);
    if (lpBuf == nullptr)
        return dwBytes == 0;
    const BYTE* pBytes = static_cast<const BYTE*>(lpBuf);
    for (DWORD i = 0; i < dwBytes; ++i) {
        if (!WriteByteUsingNibbleMode(pBytes[i]))
            return FALSE;
    }
    return TRUE;
}
