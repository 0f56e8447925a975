// The AT90S8535's serial programming interface, driven line by line through an open
// CParallelPort, on the pins of the adapter's wiring; with Tarvik's own cable SCK = data
// bit 0, RESET = data bit 1, MOSI = control bit 0 (STROBE), MISO = status bit 6 (ACK), all
// at line level. A cable that inverts a line gets the opposite level on that pin. The bit
// clock and the reset waits come from the timing policy. Nothing here opens or closes the port,
// shows anything or judges an answer beyond Programming Enable's synchronisation.
#pragma once

#include "base/WinTypes.h"
#include "isp/RunControl.h"
#include "isp/Timing.h"
#include "platform/AdapterWiring.h"

#include <cstdint>
#include <functional>

class CParallelPort;

namespace isp {

// What the attempts of Programming Enable saw on MISO.
struct EnableAttempts {
    int nAttempts = 0;         // sent, the one that was answered included
    bool bWithoutEcho = false; // answered by a part that gives no echo, by its signature
    bool bSeenHigh = false;    // a byte received that was not all zeros
    bool bSeenLow = false;     // a byte received that was not all ones
};

class SerialLink {
public:
    // On Tarvik's own cable.
    SerialLink(CParallelPort& port, TimingPolicy& timing);

    // The cable the lines go through from the next line change on; set between runs.
    void SetWiring(const platform::AdapterWiring& wiring);
    const platform::AdapterWiring& Wiring() const { return m_wiring; }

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
    // seen, when given, receives what the attempts saw, for a diagnosis of a set-up that
    // does not answer.
    int ProgramEnable(const std::function<bool()>& answersWithoutEcho = {},
                      EnableAttempts* seen = nullptr);
    // The power-up sequence into serial programming mode. RESET rises for its positive pulse
    // no earlier than nPulseNotBeforeUs on the platform's clock: a run that erased the chip
    // may pulse it only once the erase is over.
    void InitialReset(std::uint64_t nPulseNotBeforeUs = 0);
    // Releases the chip: SCK, MOSI and RESET high, so it leaves reset and runs; then the
    // cable's buffers, VCC and lamp pins as its wiring says.
    void EndProgram();

    // The cable's VCC pins high, its buffer-enable pins low and its lamp on, one
    // read-modify-write per register that holds any of them; nothing for a cable without
    // them. InitialReset does this first.
    void HoldCable();
    // The same pins as the wiring leaves them at the end: buffers disabled (high), lamps
    // off, VCC kept unless the wiring drops it. EndProgram does this last.
    void ReleaseCable();

    // The line primitives: each is one read-modify-write of one register.
    void Clock();
    void ClockDelay();
    void SetClock();
    void ClearClock();
    void SetReset();
    void ClearReset();
    void OffLedProgram();
    // MOSI to `high`, RESET or SCK to `high`: one read-modify-write each.
    void SetMosi(bool high);
    void SetResetLevel(bool high);
    void SetClockLevel(bool high);
    // The level the chip puts on MISO, as the cable brings it back.
    bool ReadMiso();

    // Where a line sits in the port's registers (line-level view).
    struct PortLine {
        enum class Register { Data, Control, Status } reg = Register::Data;
        int mask = 0;
        bool inverted = false;
    };

private:
    int Read(PortLine::Register reg);
    void Write(PortLine::Register reg, int value);
    void Drive(const PortLine& line, bool high);
    // The cable's extra pins: `vcc` for the VCC pins, `buffers` for the buffer-enable pins,
    // `leds` for the lamps, one read-modify-write per register involved.
    void SetCablePins(bool vcc, bool buffers, bool leds);

    CParallelPort& m_port;
    platform::AdapterWiring m_wiring;
    PortLine m_sck;
    PortLine m_reset;
    PortLine m_mosi;
    PortLine m_miso;
    TimingPolicy* m_timing;
    RunControl* m_control = nullptr;
    bool m_bHoldsChip = false;
};

} // namespace isp
