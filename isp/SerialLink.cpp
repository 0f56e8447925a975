// Every change is a read-modify-write of one register, so the other bits of the data and
// control registers keep whatever they held.
#include "isp/SerialLink.h"

#include "base/Clock.h"
#include "port/ParallelPort.h"

#include <cstdint>

namespace isp {

namespace {

constexpr int kSck = 0x01;
constexpr int kReset = 0x02;
constexpr int kMosi = 0x01;
constexpr int kMiso = 0x40;
// The chip's own programming algorithm gives up on synchronisation after 32 attempts.
constexpr int kProgramEnableAttempts = 32;

} // namespace

void SerialLink::SetClock() {
    m_port.WriteData(m_port.ReadData() | kSck);
}

void SerialLink::ClearClock() {
    m_port.WriteData(m_port.ReadData() & ~kSck & 0xFF);
}

void SerialLink::SetReset() {
    m_port.WriteData(m_port.ReadData() | kReset);
}

// Drops RESET and SCK together; wherever it is used SCK is already low.
void SerialLink::ClearReset() {
    m_port.WriteData(m_port.ReadData() & 0xFC);
}

void SerialLink::OffLedProgram() {
    m_port.WriteControl(m_port.ReadControl() | kMosi);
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
            const int level = (pOut[i] >> bit) & 0x01;
            m_port.WriteControl((m_port.ReadControl() & 0xFE) | level);
            accumulator =
                (accumulator << 1) | static_cast<std::uint32_t>(m_port.ReadStatus() & kMiso);
            Clock();
        }
        // The eight samples sit in bits 13 to 6.
        pIn[i] = static_cast<BYTE>((accumulator >> 6) & 0xFF);
    }
    return TRUE;
}

// An AT90S8535 in step echoes 0x53 while the third byte goes out. Out of step, one positive
// SCK pulse moves its bit framing on by one, and the instruction is sent again.
int SerialLink::ProgramEnable(const std::function<bool()>& answersWithoutEcho) {
    for (int attempt = 0; attempt < kProgramEnableAttempts; ++attempt) {
        const BYTE out[4] = {0xAC, 0x53, 0x00, 0x00};
        BYTE in[4] = {};
        SendInstructionFormat(out, in);
        if (in[2] == 0x53)
            return TRUE;
        if (attempt == 0 && answersWithoutEcho && answersWithoutEcho())
            return TRUE;
        Clock();
    }
    return FALSE;
}

// SCK low first, then a positive RESET pulse with SCK held low throughout: the chip enters
// serial programming mode only when SCK is low while RESET rises and falls.
void SerialLink::InitialReset(std::uint64_t nPulseNotBeforeUs) {
    m_bHoldsChip = true;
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
