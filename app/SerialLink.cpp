// The AT90S8535's serial programming interface, driven line by line through the port:
// SCK = data bit 0, RESET = data bit 1, MOSI = control bit 0 (STROBE), MISO = status bit 6
// (ACK), all at line level. Every change is a read-modify-write of one register, so the
// other bits of the data and control registers keep whatever they held.
#include "app/tarvikDlg.h"

#include "platform/clock/Clock.h"

namespace {

constexpr int kSck = 0x01;
constexpr int kReset = 0x02;
constexpr int kMosi = 0x01;
constexpr int kMiso = 0x40;
constexpr unsigned kCountdownPerPass = 5500;
// The chip's own programming algorithm gives up on synchronisation after 32 attempts.
constexpr int kProgramEnableAttempts = 32;

} // namespace

void CTarvikDlg::SetClock() {
    m_Port.WriteData(m_Port.ReadData() | kSck);
}

void CTarvikDlg::ClearClock() {
    m_Port.WriteData(m_Port.ReadData() & ~kSck & 0xFF);
}

void CTarvikDlg::SetReset() {
    m_Port.WriteData(m_Port.ReadData() | kReset);
}

// Drops RESET and SCK together; wherever it is used SCK is already low.
void CTarvikDlg::ClearReset() {
    m_Port.WriteData(m_Port.ReadData() & 0xFC);
}

void CTarvikDlg::OffLedProgram() {
    m_Port.WriteControl(m_Port.ReadControl() | kMosi);
}

// A calibrated busy-wait: m_nDelayBit passes of 5500 decrements. The counter is volatile
// so that every decrement is really performed; the wait never sleeps or reads a clock.
void CTarvikDlg::ClockDelay() {
    for (UINT pass = 0; pass < m_nDelayBit; ++pass) {
        volatile unsigned counter = kCountdownPerPass;
        while (counter != 0)
            counter = counter - 1;
    }
}

void CTarvikDlg::Clock() {
    SetClock();
    ClockDelay();
    ClearClock();
    ClockDelay();
}

// One four-byte exchange, most significant bit first. Per bit MOSI is set first and MISO
// sampled second, both before the rising edge: the chip takes MOSI on the rising edge and
// moves MISO after the falling one, so each sample is the bit it put out after the previous
// falling edge.
int CTarvikDlg::SendInstructionFormat(BYTE* pOut, BYTE* pIn) {
    for (int i = 0; i < 4; ++i) {
        std::uint32_t accumulator = 0;
        for (int bit = 7; bit >= 0; --bit) {
            const int level = (pOut[i] >> bit) & 0x01;
            m_Port.WriteControl((m_Port.ReadControl() & 0xFE) | level);
            accumulator =
                (accumulator << 1) | static_cast<std::uint32_t>(m_Port.ReadStatus() & kMiso);
            Clock();
        }
        // The eight samples sit in bits 13 to 6.
        pIn[i] = static_cast<BYTE>((accumulator >> 6) & 0xFF);
    }
    return TRUE;
}

// Programming Enable, with the chip's synchronisation check: an AT90S8535 in step echoes
// 0x53 while the third byte goes out. Out of step, one positive SCK pulse moves its bit
// framing on by one, and the instruction is sent again.
int CTarvikDlg::ProgramEnable() {
    for (int attempt = 0; attempt < kProgramEnableAttempts; ++attempt) {
        BYTE out[4] = {0xAC, 0x53, 0x00, 0x00};
        BYTE in[4] = {};
        SendInstructionFormat(out, in);
        if (in[2] == 0x53)
            return TRUE;
        Clock();
    }
    return FALSE;
}

// The power-up sequence into serial programming mode: SCK low, then a positive RESET
// pulse, with SCK held low throughout.
void CTarvikDlg::InitialReset() {
    ClearClock();
    ::Sleep(m_nDelayByte * 200);
    ClearReset();
    ::Sleep(m_nDelayByte * 200);
    SetReset();
    ::Sleep(m_nDelayByte * 200);
    ClearReset();
    ::Sleep(m_nDelayByte * 200);
}

// Releases the chip: SCK, MOSI and RESET high, so it leaves reset and runs.
void CTarvikDlg::EndProgram() {
    SetClock();
    OffLedProgram();
    SetReset();
}
