// A PC parallel port: register access at line level through the back end chosen once per
// run, detection of the ports and their kinds, the exclusive claim of LPTn, and nibble-mode
// byte transfer between two PCs.
#pragma once

#include "base/WinTypes.h"
#include "platform/IoBackend.h"
#include "port/ParallelException.h"
#include "port/ParallelPortSettings.h"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

class CParallelPort {
public:
    // The first live object chooses the back end and detects the ports; it may throw.
    CParallelPort();
    virtual ~CParallelPort();
    CParallelPort(const CParallelPort&) = delete;
    CParallelPort& operator=(const CParallelPort&) = delete;

    // Claims LPTn (1-based) and binds the object to its detected base address.
    void Open(int nPort);
    void Close();
    BOOL IsOpen() const;

    // Register operations on the open port, at line level.
    void WriteControl(int nData);
    int ReadControl();
    void WriteData(int nData);
    int ReadData();
    int ReadStatus();

    CParallelPortSettings GetSettings() const;
    DWORD GetTimeout() const { return m_dwTimeout; }

    void SetECPMode(CParallelPortSettings::ECPPortMode mode);
    CParallelPortSettings::ECPPortMode GetECPMode();

    // Nibble mode: one byte as two four-bit halves over D0-D4 and status bits 3 to 7.
    BOOL ReadByteUsingNibbleMode(BYTE& byte);
    BOOL WriteByteUsingNibbleMode(BYTE byte);
    BOOL ReadUsingNibbleMode(void* lpBuf, DWORD dwBytes);
    BOOL WriteUsingNibbleMode(const void* lpBuf, DWORD dwBytes);

    // TRUE when the device LPTn exists, even if it may not be opened by us right now.
    static BOOL PortPresent(int nPort);

    virtual void Dump(std::ostream& dc) const;

protected:
    // Register access at a base address (line-level view for control and status).
    static int ReadData(WORD nBaseAddress);
    static void WriteData(WORD nBaseAddress, int nData);
    static int ReadControl(WORD nBaseAddress);
    static void WriteControl(WORD nBaseAddress, int nData);
    static int ReadStatus(WORD nBaseAddress);
    static int _inp(WORD nAddress);
    static int _outp(WORD nAddress, int nData);

    // The once-per-run back-end test and the driver back end's loading and release.
    static BOOL RunningWithoutRawIo();
    static BOOL InitializeDriver();
    static void DeInitializeDriver();

    // Detection.
    static BOOL GetPort(WORD nBaseAddress, CParallelPortSettings& settings);
    static BOOL GetECPPort(WORD nBaseAddress);
    static BOOL GetEPPPort(WORD nBaseAddress);
    static BOOL GetEPPTimeoutBit(WORD nBaseAddress);
    static BOOL GetSPPPort(WORD nBaseAddress);
    static BOOL GetPS2Port(WORD nBaseAddress);
    static CParallelPortSettings::ECPPortMode ReadECPMode(WORD nBaseAddress);
    // Where the ECR of the port at a base address sits: base + 0x402 at the legacy
    // addresses, the card's second range + 2 where the system reported one, and nowhere
    // (0) for a reported port without a second range.
    static WORD EcrAddress(WORD nBaseAddress);
    // Fills sm_Ports with at most nDevices entries.
    static void DetectPorts(int nDevices);

    HANDLE m_hPort;
    int m_nPortIndex;
    DWORD m_dwTimeout;
    WORD m_nBaseAddress;

    // Class-wide state, from the first live object's construction to the last one's end.
    static BOOL sm_bUseDriver;
    static std::unique_ptr<platform::IoBackend> sm_pDriver;
    static platform::IoBackend* sm_pDirect;
    static std::vector<CParallelPortSettings> sm_Ports;
    // The reported ports' second ranges, base to the start of the range (0 for none).
    static std::vector<std::pair<WORD, WORD>> sm_HighBases;
    static int sm_nRefCount;

private:
    // Rolls the class-wide state back to "no object has ever existed".
    static void ResetClassState();
};
