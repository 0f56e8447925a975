// Opens the port layer's protected register access and probes to the tests.
#pragma once

#include "port/ParallelPort.h"

class PortProbe : public CParallelPort {
public:
    using CParallelPort::_inp;
    using CParallelPort::_outp;
    using CParallelPort::GetECPPort;
    using CParallelPort::GetEPPPort;
    using CParallelPort::GetPort;
    using CParallelPort::GetPS2Port;
    using CParallelPort::GetSPPPort;
    using CParallelPort::ReadECPMode;

    static int ReadDataAt(WORD base) { return CParallelPort::ReadData(base); }
    static void WriteDataAt(WORD base, int value) { CParallelPort::WriteData(base, value); }
    static int ReadControlAt(WORD base) { return CParallelPort::ReadControl(base); }
    static void WriteControlAt(WORD base, int value) { CParallelPort::WriteControl(base, value); }
    static int ReadStatusAt(WORD base) { return CParallelPort::ReadStatus(base); }

    static BOOL UsesDriver() { return sm_bUseDriver; }
    static bool DriverLoaded() { return sm_pDriver != nullptr; }
    static int RefCount() { return sm_nRefCount; }
    static const std::vector<CParallelPortSettings>& Ports() { return sm_Ports; }
};
