// The AT90S8535's serial programming interface, driven line by line through an open
// CParallelPort: SCK = data bit 0, RESET = data bit 1, MOSI = control bit 0 (STROBE),
// MISO = status bit 6 (ACK), all at line level. The bit clock and the reset waits come
// from the timing policy. Nothing here opens or closes the port, shows anything or judges
// an answer beyond Programming Enable's synchronisation.
#pragma once

#include "base/WinTypes.h"
#include "isp/Timing.h"

class CParallelPort;

namespace isp {

class SerialLink {
public:
    SerialLink(CParallelPort& port, TimingPolicy& timing) : m_port(port), m_timing(&timing) {}

    CParallelPort& Port() const { return m_port; }
    TimingPolicy& Timing() const { return *m_timing; }
    void SetTiming(TimingPolicy& timing) { m_timing = &timing; }

    // One four-byte exchange: pOut[i] goes out while pIn[i] comes in, most significant bit
    // first. Always TRUE.
    int SendInstructionFormat(const BYTE* pOut, BYTE* pIn);
    // Programming Enable until the chip echoes 0x53 in the third byte; FALSE when it never
    // does within the chip's own 32 attempts.
    int ProgramEnable();
    // The power-up sequence into serial programming mode.
    void InitialReset();
    // Releases the chip: SCK, MOSI and RESET high, so it leaves reset and runs.
    void EndProgram();

    // The line primitives: each is one read-modify-write of one register.
    void Clock();
    void ClockDelay();
    void SetClock();
    void ClearClock();
    void SetReset();
    void ClearReset();
    void OffLedProgram();

private:
    CParallelPort& m_port;
    TimingPolicy* m_timing;
};

} // namespace isp
