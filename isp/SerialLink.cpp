// Every change is a read-modify-write of one register, so the other bits of the data and
// control registers keep whatever they held.
#include "isp/SerialLink.h"

#include "base/Clock.h"
#include "isp/Adapters.h"
#include "port/ParallelPort.h"

#include <cstdint>

namespace isp {

namespace {

// The chip's own programming algorithm gives up on synchronisation after 32 attempts.
constexpr int kProgramEnableAttempts = 32;

// The register and bit of a connector pin, in the port's line-level view: pins 2-9 are
// D0-D7; 1, 14, 16 and 17 control bits 0-3; 15, 13, 12, 10 and 11 status bits 3-7.
SerialLink::PortLine PortLineOfPin(int pin, bool inverted) {
    using R = SerialLink::PortLine::Register;
    if (pin >= 2 && pin <= 9)
        return {R::Data, 1 << (pin - 2), inverted};
    switch (pin) {
    case 1:
        return {R::Control, 0x01, inverted};
    case 14:
        return {R::Control, 0x02, inverted};
    case 16:
        return {R::Control, 0x04, inverted};
    case 17:
        return {R::Control, 0x08, inverted};
    case 15:
        return {R::Status, 0x08, inverted};
    case 13:
        return {R::Status, 0x10, inverted};
    case 12:
        return {R::Status, 0x20, inverted};
    case 10:
        return {R::Status, 0x40, inverted};
    case 11:
        return {R::Status, 0x80, inverted};
    default:
        return {R::Data, 0, inverted}; // no such output: moves nothing
    }
}

// `value` with the line's bit set so that the chip sees `high`.
int WithLine(int value, const SerialLink::PortLine& line, bool high) {
    return high != line.inverted ? (value | line.mask) : (value & ~line.mask & 0xFF);
}

} // namespace

SerialLink::SerialLink(CParallelPort& port, TimingPolicy& timing)
    : m_port(port), m_timing(&timing) {
    SetWiring(DefaultAdapter().wiring);
}

void SerialLink::SetWiring(const platform::AdapterWiring& wiring) {
    m_wiring = wiring;
    m_sck = PortLineOfPin(wiring.sck.pin, wiring.sck.inverted);
    m_reset = PortLineOfPin(wiring.reset.pin, wiring.reset.inverted);
    m_mosi = PortLineOfPin(wiring.mosi.pin, wiring.mosi.inverted);
    m_miso = PortLineOfPin(wiring.miso.pin, wiring.miso.inverted);
}

int SerialLink::Read(PortLine::Register reg) {
    switch (reg) {
    case PortLine::Register::Data:
        return m_port.ReadData();
    case PortLine::Register::Control:
        return m_port.ReadControl();
    case PortLine::Register::Status:
        break;
    }
    return m_port.ReadStatus();
}

void SerialLink::Write(PortLine::Register reg, int value) {
    if (reg == PortLine::Register::Data)
        m_port.WriteData(value);
    else if (reg == PortLine::Register::Control)
        m_port.WriteControl(value);
}

void SerialLink::Drive(const PortLine& line, bool high) {
    Write(line.reg, WithLine(Read(line.reg), line, high));
}

void SerialLink::SetClock() {
    Drive(m_sck, true);
}

void SerialLink::ClearClock() {
    Drive(m_sck, false);
}

void SerialLink::SetReset() {
    Drive(m_reset, true);
}

// Drops RESET and SCK together when one register holds both; wherever it is used SCK is
// already low, so with them apart only RESET moves.
void SerialLink::ClearReset() {
    if (m_reset.reg != m_sck.reg) {
        Drive(m_reset, false);
        return;
    }
    Write(m_reset.reg, WithLine(WithLine(Read(m_reset.reg), m_reset, false), m_sck, false));
}

void SerialLink::OffLedProgram() {
    Drive(m_mosi, true);
}

void SerialLink::SetMosi(bool high) {
    Drive(m_mosi, high);
}

void SerialLink::SetResetLevel(bool high) {
    Drive(m_reset, high);
}

void SerialLink::SetClockLevel(bool high) {
    Drive(m_sck, high);
}

bool SerialLink::ReadMiso() {
    return ((m_port.ReadStatus() & m_miso.mask) != 0) != m_miso.inverted;
}

void SerialLink::SetCablePins(bool vcc, bool buffers, bool leds) {
    for (const PortLine::Register reg : {PortLine::Register::Data, PortLine::Register::Control}) {
        int set = 0;
        int clear = 0;
        auto add = [&](const std::vector<int>& pins, bool high) {
            for (int pin : pins) {
                const PortLine line = PortLineOfPin(pin, false);
                if (line.reg == reg)
                    (high ? set : clear) |= line.mask;
            }
        };
        add(m_wiring.vcc, vcc);
        add(m_wiring.buffers, buffers);
        add(m_wiring.leds, leds);
        if (set != 0 || clear != 0)
            Write(reg, ((Read(reg) | set) & ~clear) & 0xFF);
    }
}

void SerialLink::HoldCable() {
    SetCablePins(true, false, true);
}

void SerialLink::ReleaseCable() {
    SetCablePins(!m_wiring.vccOffAtEnd, !m_wiring.buffersOnAtEnd, false);
}

void SerialLink::ClockDelay() {
    m_timing->ClockDelay();
}

void SerialLink::Clock() {
    SetClock();
    ClockDelay();
    ClearClock();
    ClockDelay();
}

// Per bit MOSI is set first and MISO sampled second, both before the rising edge: the chip
// takes MOSI on the rising edge and moves MISO after the falling one, so each sample is the
// bit it put out after the previous falling edge.
int SerialLink::SendInstructionFormat(const BYTE* pOut, BYTE* pIn) {
    Checkpoint();
    for (int i = 0; i < 4; ++i) {
        std::uint32_t accumulator = 0;
        for (int bit = 7; bit >= 0; --bit) {
            SetMosi(((pOut[i] >> bit) & 0x01) != 0);
            accumulator = (accumulator << 1) | (ReadMiso() ? 1u : 0u);
            Clock();
        }
        pIn[i] = static_cast<BYTE>(accumulator & 0xFF);
    }
    return TRUE;
}

// An AT90S8535 in step echoes 0x53 while the third byte goes out. Out of step, one positive
// SCK pulse moves its bit framing on by one, and the instruction is sent again.
int SerialLink::ProgramEnable(const std::function<bool()>& answersWithoutEcho,
                              EnableAttempts* seen) {
    EnableAttempts record;
    EnableAttempts& r = seen != nullptr ? *seen : record;
    r = EnableAttempts{};
    for (int attempt = 0; attempt < kProgramEnableAttempts; ++attempt) {
        const BYTE out[4] = {0xAC, 0x53, 0x00, 0x00};
        BYTE in[4] = {};
        SendInstructionFormat(out, in);
        r.nAttempts = attempt + 1;
        for (BYTE b : in) {
            r.bSeenHigh = r.bSeenHigh || b != 0x00;
            r.bSeenLow = r.bSeenLow || b != 0xFF;
        }
        if (in[2] == 0x53)
            return TRUE;
        if (attempt == 0 && answersWithoutEcho && answersWithoutEcho()) {
            r.bWithoutEcho = true;
            return TRUE;
        }
        Clock();
    }
    return FALSE;
}

// SCK low first, then a positive RESET pulse with SCK held low throughout: the chip enters
// serial programming mode only when SCK is low while RESET rises and falls.
// The cable's supply and buffers come first, so that the chip has power and sees its lines
// for the whole sequence.
void SerialLink::InitialReset(std::uint64_t nPulseNotBeforeUs) {
    m_bHoldsChip = true;
    HoldCable();
    ClearClock();
    m_timing->ResetStepWait(*this);
    ClearReset();
    m_timing->ResetStepWait(*this);
    const std::uint64_t now = platform::CurrentClock().NowMicroseconds();
    if (now < nPulseNotBeforeUs)
        Wait(static_cast<DWORD>((nPulseNotBeforeUs - now + 999) / 1000));
    SetReset();
    m_timing->ResetStepWait(*this);
    ClearReset();
    m_timing->ResetStepWait(*this);
}

void SerialLink::EndProgram() {
    SetClock();
    OffLedProgram();
    SetReset();
    ReleaseCable();
    m_bHoldsChip = false;
}

void SerialLink::Wait(DWORD ms) {
    if (m_control == nullptr) {
        ::Sleep(ms);
        return;
    }
    platform::SleepKeepingAlive(ms, [this] { m_control->KeepAlive(); });
}

void SerialLink::Checkpoint() {
    if (m_control == nullptr)
        return;
    m_control->KeepAlive();
    if (!m_control->StopRequested())
        return;
    if (m_bHoldsChip)
        EndProgram();
    throw RunStopped{};
}

} // namespace isp
