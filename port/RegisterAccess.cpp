// Register access at line level and the byte I/O back ends behind it.
#include "platform/Assert.h"
#include "platform/Machine.h"
#include "platform/Trace.h"
#include "port/ParallelPort.h"

namespace {

// The connector lines that the port hardware inverts.
constexpr int kControlInversion = 0x0B; // STROBE, AUTOFD, SELECTIN
constexpr int kStatusInversion = 0x80;  // BUSY

} // namespace

int CParallelPort::ReadData(WORD nBaseAddress) {
    return _inp(nBaseAddress);
}

void CParallelPort::WriteData(WORD nBaseAddress, int nData) {
    _outp(nBaseAddress, nData);
}

int CParallelPort::ReadControl(WORD nBaseAddress) {
    return _inp(static_cast<WORD>(nBaseAddress + 2)) ^ kControlInversion;
}

void CParallelPort::WriteControl(WORD nBaseAddress, int nData) {
    _outp(static_cast<WORD>(nBaseAddress + 2), nData ^ kControlInversion);
}

int CParallelPort::ReadStatus(WORD nBaseAddress) {
    return _inp(static_cast<WORD>(nBaseAddress + 1)) ^ kStatusInversion;
}

int CParallelPort::_inp(WORD nAddress) {
    if (sm_bUseDriver) {
        ASSERT(sm_pDriver != nullptr);
        return sm_pDriver != nullptr ? sm_pDriver->In(nAddress) : 0xFF;
    }
    ASSERT(sm_pDirect != nullptr);
    return sm_pDirect != nullptr ? sm_pDirect->In(nAddress) : 0xFF;
}

int CParallelPort::_outp(WORD nAddress, int nData) {
    const auto value = static_cast<std::uint8_t>(nData & 0xFF);
    if (sm_bUseDriver) {
        ASSERT(sm_pDriver != nullptr);
        if (sm_pDriver != nullptr)
            sm_pDriver->Out(nAddress, value);
    } else {
        ASSERT(sm_pDirect != nullptr);
        if (sm_pDirect != nullptr)
            sm_pDirect->Out(nAddress, value);
    }
    return nData;
}

BOOL CParallelPort::RunningWithoutRawIo() {
    return !platform::CurrentMachine().DirectIoPermitted();
}

BOOL CParallelPort::InitializeDriver() {
    ASSERT(sm_pDriver == nullptr);
    sm_pDriver = platform::CurrentMachine().LoadDriverBackend();
    if (sm_pDriver == nullptr) {
        TRACE("Could not load the ppdev port driver, please ensure the ppdev module is loaded\n");
        return FALSE;
    }
    return TRUE;
}

void CParallelPort::DeInitializeDriver() {
    sm_pDriver.reset();
}
