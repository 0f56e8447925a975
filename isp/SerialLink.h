// The AT90S8535's serial programming interface, driven line by line through an open
// CParallelPort: SCK = data bit 0, RESET = data bit 1, MOSI = control bit 0 (STROBE),
// MISO = status bit 6 (ACK), all at line level. The bit clock and the reset waits come
// from the timing policy. Nothing here opens or closes the port, shows anything or judges
// an answer beyond Programming Enable's synchronisation.
#pragma once

#include "base/WinTypes.h"
#include "isp/RunControl.h"
#include "isp/Timing.h"

#include <cstdint>
#include <functional>

class CParallelPort;

namespace isp {

class SerialLink {
public:
    SerialLink(CParallelPort& port, TimingPolicy& timing) : m_port(port), m_timing(&timing) {}

    CParallelPort& Port() const { return m_port; }
    TimingPolicy& Timing() const { return *m_timing; }
    void SetTiming(TimingPolicy& timing) { m_timing = &timing; }
    // The front end's keep-alive and stop request; nullptr for none.
    void SetRunControl(RunControl* control) { m_control = control; }

    // Every wait of a run: a Sleep of ms, during which the run control is kept alive.
    void Wait(DWORD ms);
    // Keeps the front end alive; when it asks to stop, releases the chip if the link holds
    // it in programming mode and throws RunStopped. Called before every instruction.
    void Checkpoint();
    // Between InitialReset and EndProgram.
    bool HoldsChip() const { return m_bHoldsChip; }

    // One four-byte exchange: pOut[i] goes out while pIn[i] comes in, most significant bit
    // first, after a Checkpoint. Always TRUE.
    int SendInstructionFormat(const BYTE* pOut, BYTE* pIn);
    // Programming Enable until the chip echoes 0x53 in the third byte; FALSE when it never
    // does within the chip's own 32 attempts. For a part that gives no echo,
    // answersWithoutEcho is asked after the first attempt, before any extra SCK pulse (which
    // would put such a part out of step): TRUE when it says the chip answers.
    int ProgramEnable(const std::function<bool()>& answersWithoutEcho = {});
    // The power-up sequence into serial programming mode. RESET rises for its positive pulse
    // no earlier than nPulseNotBeforeUs on the platform's clock: a run that erased the chip
    // may pulse it only once the erase is over.
    void InitialReset(std::uint64_t nPulseNotBeforeUs = 0);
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
    RunControl* m_control = nullptr;
    bool m_bHoldsChip = false;
};

} // namespace isp
