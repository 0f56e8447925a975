// The port object: class-wide set-up, the claim of LPTn and the public register operations.
#include "port/ParallelPort.h"

#include "platform/Assert.h"
#include "platform/ErrorCodes.h"
#include "platform/Exception.h"
#include "platform/Machine.h"
#include "platform/Trace.h"

#include <algorithm>
#include <array>
#include <optional>

BOOL CParallelPort::sm_bUseDriver = FALSE;
std::unique_ptr<platform::IoBackend> CParallelPort::sm_pDriver;
platform::IoBackend* CParallelPort::sm_pDirect = nullptr;
std::vector<CParallelPortSettings> CParallelPort::sm_Ports;
std::vector<std::pair<WORD, WORD>> CParallelPort::sm_HighBases;
int CParallelPort::sm_nRefCount = 0;

namespace {
constexpr int kLptDevices = 3;
}

CParallelPort::CParallelPort()
    : m_hPort(INVALID_HANDLE_VALUE), m_nPortIndex(-1), m_dwTimeout(1000), m_nBaseAddress(0) {
    if (sm_nRefCount++ != 0)
        return;

    // First live object: choose the back end and detect the ports, once. A failure leaves
    // the class-wide state as if no object had ever existed, so a later object tries again.
    try {
        platform::Machine& machine = platform::CurrentMachine();
        sm_bUseDriver = RunningWithoutRawIo();
        sm_pDirect = sm_bUseDriver ? nullptr : &machine.DirectBackend();
        if (sm_bUseDriver && !InitializeDriver()) {
            TRACE("Running without raw I/O permission and the ppdev port driver is not "
                  "available, aborting !!\n");
            ThrowParallelException(0);
        }

        // Hold every LPT device that opens while probing, so no other program drives
        // those ports meanwhile.
        std::array<HANDLE, kLptDevices> devices{};
        int opened = 0;
        DWORD firstError = ERROR_SUCCESS;
        for (int n = 1; n <= kLptDevices; ++n) {
            devices[n - 1] = machine.OpenLptDevice(n);
            if (devices[n - 1] != INVALID_HANDLE_VALUE)
                ++opened;
            else if (firstError == ERROR_SUCCESS)
                firstError = GetLastError();
        }
        (void)firstError;
        if (opened == 0) {
            TRACE("No parallel ports are available to Win32, aborting !!\n");
            ThrowParallelException(ERROR_DEV_NOT_EXIST);
        }

        DetectPorts(opened);

        for (int n = kLptDevices; n >= 1; --n) {
            if (devices[n - 1] != INVALID_HANDLE_VALUE)
                machine.CloseLptDevice(devices[n - 1]);
        }
    } catch (...) {
        ResetClassState();
        throw;
    }
}

CParallelPort::~CParallelPort() {
    if (--sm_nRefCount == 0) {
        DeInitializeDriver();
    }
    Close();
    // The last object takes the table with it, so a later first object detects again.
    if (sm_nRefCount == 0)
        ResetClassState();
}

void CParallelPort::ResetClassState() {
    sm_nRefCount = 0;
    DeInitializeDriver();
    sm_pDirect = nullptr;
    sm_bUseDriver = FALSE;
    sm_Ports.clear();
    sm_HighBases.clear();
}

void CParallelPort::Open(int nPort) {
    Close();
    m_nPortIndex = nPort - 1;
    // Where the operating system ties LPTn to a port of its own (Linux: /dev/parport(n-1)),
    // the claim guards that port, so it is that port's entry that must be driven. When
    // detection did not find that port, no entry may stand in for it: the claim would guard
    // one port while the registers of another were driven.
    if (const std::optional<std::uint16_t> base = platform::CurrentMachine().LptDeviceBase(nPort)) {
        const auto entry = std::find_if(sm_Ports.begin(), sm_Ports.end(),
                                        [&](const auto& p) { return p.m_nBaseAddress == *base; });
        m_nPortIndex = entry != sm_Ports.end() ? static_cast<int>(entry - sm_Ports.begin())
                                               : static_cast<int>(sm_Ports.size());
    }
    if (nPort < 1 || static_cast<std::size_t>(m_nPortIndex) >= sm_Ports.size()) {
        TRACE("Could not find the parallel port, LPT%d\n", nPort);
        Close();
        ThrowParallelException(ERROR_FILE_NOT_FOUND);
    }
    m_nBaseAddress = sm_Ports[static_cast<std::size_t>(m_nPortIndex)].m_nBaseAddress;

    m_hPort = platform::CurrentMachine().OpenLptDevice(nPort);
    if (m_hPort == INVALID_HANDLE_VALUE) {
        const DWORD reason = GetLastError();
        TRACE("Failed to open parallel port, LPT%d\n", nPort);
        Close();
        SetLastError(reason);
        ThrowParallelException(0);
    }
}

void CParallelPort::Close() {
    if (!IsOpen())
        return;
    const BOOL closed = platform::CurrentMachine().CloseLptDevice(m_hPort);
    m_hPort = INVALID_HANDLE_VALUE;
    m_nPortIndex = -1;
    m_nBaseAddress = 0;
    if (!closed)
        TRACE("Failed to close the parallel port, GetLastError:%d\n",
              static_cast<int>(GetLastError()));
}

BOOL CParallelPort::IsOpen() const {
    return m_hPort != INVALID_HANDLE_VALUE;
}

// On a closed port the register operations touch no address: nothing is claimed there.
void CParallelPort::WriteControl(int nData) {
    ASSERT(IsOpen());
    if (IsOpen())
        WriteControl(m_nBaseAddress, nData);
}

int CParallelPort::ReadControl() {
    ASSERT(IsOpen());
    return IsOpen() ? ReadControl(m_nBaseAddress) : 0;
}

void CParallelPort::WriteData(int nData) {
    ASSERT(IsOpen());
    if (IsOpen())
        WriteData(m_nBaseAddress, nData);
}

int CParallelPort::ReadData() {
    ASSERT(IsOpen());
    return IsOpen() ? ReadData(m_nBaseAddress) : 0;
}

int CParallelPort::ReadStatus() {
    ASSERT(IsOpen());
    return IsOpen() ? ReadStatus(m_nBaseAddress) : 0;
}

CParallelPortSettings CParallelPort::GetSettings() const {
    ASSERT(IsOpen());
    if (!IsOpen())
        return CParallelPortSettings();
    return sm_Ports[static_cast<std::size_t>(m_nPortIndex)];
}

void CParallelPort::Dump(std::ostream& dc) const {
    dc << "a CParallelPort at " << platform::DumpPointer(this) << "\n";
    dc << "m_hPort = " << platform::DumpPointer(m_hPort) << "\n";
}
