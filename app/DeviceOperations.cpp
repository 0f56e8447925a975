// Erase, blank check, program, verify, auto and lock bits: each a complete programming run
// (reset, Programming Enable, the instructions with their waits, release of the chip).
#include "app/ProgressPercent.h"
#include "app/tarvikDlg.h"

#include "platform/clock/Clock.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr UINT kLargestDelayFactor = 100;
constexpr int kLock1Radio = 1015;
constexpr int kLock2Radio = 1016;
constexpr DWORD kWords = 4096;
// Program memory instructions; the second and third bytes carry the word address.
constexpr BYTE kReadLow = 0x20;
constexpr BYTE kReadHigh = 0x28;
constexpr BYTE kWriteLow = 0x40;
constexpr BYTE kWriteHigh = 0x48;

const char* const kNoDeviceText =
    "No device answers.\n\nCheck that the adapter is plugged into the selected port, that the "
    "chip has power, and try a larger bit delay.";
const char* const kNoPortText =
    "No port is open yet.\n\nChoose Lpt1, Lpt2 or Lpt3, then run Erase, Blank, Program or "
    "Verify once to open it.";

std::string Format(const char* pattern, int value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// For the length of a programming run, both delay factors are at least 1, so that no write
// goes out without its wait, and at most 100, so that no wait grows without bound or
// overflows. The stored factors come back when the run ends, however it ends.
class RunDelays {
public:
    RunDelays(UINT& nDelayBit, UINT& nDelayByte)
        : m_nDelayBit(nDelayBit), m_nDelayByte(nDelayByte), m_nSavedBit(nDelayBit),
          m_nSavedByte(nDelayByte) {
        m_nDelayBit = std::clamp(m_nDelayBit, 1u, kLargestDelayFactor);
        m_nDelayByte = std::clamp(m_nDelayByte, 1u, kLargestDelayFactor);
    }
    ~RunDelays() {
        m_nDelayBit = m_nSavedBit;
        m_nDelayByte = m_nSavedByte;
    }
    RunDelays(const RunDelays&) = delete;
    RunDelays& operator=(const RunDelays&) = delete;

private:
    UINT& m_nDelayBit;
    UINT& m_nDelayByte;
    const UINT m_nSavedBit;
    const UINT m_nSavedByte;
};

} // namespace

BOOL CTarvikDlg::BeginProgrammingRun() {
    InitialReset();
    if (ProgramEnable())
        return TRUE;
    AfxMessageBox(this, kNoDeviceText, MB_OK);
    EndProgram();
    return FALSE;
}

BYTE CTarvikDlg::ProgramMemoryInstruction(BYTE nOpcode, DWORD nWord, BYTE nData) {
    BYTE out[4] = {nOpcode, static_cast<BYTE>(nWord >> 8), static_cast<BYTE>(nWord & 0xFF), nData};
    BYTE in[4] = {};
    SendInstructionFormat(out, in);
    return in[3];
}

void CTarvikDlg::OnButtonErase() {
    EraseChip();
}

BOOL CTarvikDlg::EraseChip() {
    BYTE out[4] = {0xAC, 0x80, 0x00, 0x00};
    BYTE in[4] = {};
    m_Progress.SetWindowText("Erase");
    m_Progress.SetRange(0, 1);
    m_Progress.SetStep(1);
    m_Progress.SetPos(0);
    SetLpt();
    if (!m_Port.IsOpen())
        return FALSE; // the first-run notice has just asked for a port
    RunDelays delays(m_nDelayBit, m_nDelayByte);
    if (!BeginProgrammingRun())
        return FALSE;
    SendInstructionFormat(out, in);
    m_Progress.StepIt();
    ::Sleep(m_nDelayByte * 10);
    EndProgram();
    m_Progress.SetWindowText("Erase Ok");
    return TRUE;
}

int CTarvikDlg::OnButtonBlank() {
    m_Progress.SetWindowText("Blank Check");
    m_Progress.SetPos(0);
    m_Progress.SetRange(0, static_cast<int>(kWords));
    m_Progress.SetStep(1);
    SetLpt();
    if (!m_Port.IsOpen())
        return FALSE;
    RunDelays delays(m_nDelayBit, m_nDelayByte);
    if (!BeginProgrammingRun())
        return FALSE;
    for (DWORD w = 0; w < kWords; ++w) {
        for (BYTE opcode : {kReadLow, kReadHigh}) {
            if (ProgramMemoryInstruction(opcode, w, 0x00) != 0xFF) {
                AfxMessageBox(this, "Not Blank", MB_OK);
                EndProgram();
                return FALSE;
            }
        }
        m_Progress.SetWindowText(Format("Blank Check %d%%", static_cast<int>(w / 41)));
        m_Progress.StepIt();
    }
    EndProgram();
    m_Progress.SetWindowText("Blank Ok");
    return TRUE;
}

void CTarvikDlg::OnButtonProgram() {
    ProgramChip();
}

BOOL CTarvikDlg::ProgramChip() {
    SetLpt();
    if (!m_Port.IsOpen())
        return FALSE;
    RunDelays delays(m_nDelayBit, m_nDelayByte);
    if (!BeginProgrammingRun())
        return FALSE;
    WriteFlash();
    EndProgram();
    m_Progress.SetWindowText("Program Flash Ok");
    return TRUE;
}

int CTarvikDlg::WriteFlash() {
    m_Progress.SetWindowText("Program Flash");
    m_Progress.SetPos(0);
    m_Progress.SetRange(0, static_cast<int>(m_nLastAddress & 0xFFFF));
    m_Progress.SetStep(1);
    const float divisor = progress::PercentDivisor(m_nLastAddress);
    DWORD b = 0;
    for (DWORD w = 0; b < m_nLastAddress + 1; ++w) {
        for (BYTE opcode : {kWriteLow, kWriteHigh}) {
            ProgramMemoryInstruction(opcode, w, m_FlashImage[b]);
            ::Sleep(m_nDelayByte * 4);
            m_Progress.SetWindowText(
                Format("Program Flash %d%%", progress::PercentOfByte(b, divisor)));
            m_Progress.StepIt();
            ++b;
        }
    }
    return TRUE;
}

int CTarvikDlg::OnButtonVerify() {
    m_Progress.SetWindowText("Verfy Flash");
    m_Progress.SetPos(0);
    m_Progress.SetRange(0, static_cast<int>((m_nLastAddress + 1) & 0xFFFF));
    m_Progress.SetStep(1);
    SetLpt();
    if (!m_Port.IsOpen())
        return FALSE;
    RunDelays delays(m_nDelayBit, m_nDelayByte);
    if (!BeginProgrammingRun())
        return FALSE;
    const float divisor = progress::PercentDivisor(m_nLastAddress);
    DWORD b = 0;
    for (DWORD w = 0; b < m_nLastAddress + 1; ++w) {
        for (BYTE opcode : {kReadLow, kReadHigh}) {
            if (ProgramMemoryInstruction(opcode, w, 0x00) != m_FlashImage[b]) {
                AfxMessageBox(this, "Verify Error", MB_OK);
                EndProgram();
                return FALSE;
            }
            m_Progress.SetWindowText(
                Format("Verify Flash %d%%", progress::PercentOfByte(b, divisor)));
            m_Progress.StepIt();
            ++b;
        }
    }
    EndProgram();
    m_Progress.SetWindowText("Verfify Ok");
    return TRUE;
}

void CTarvikDlg::OnButtonAuto() {
    if (!EraseChip())
        return;
    if (OnButtonBlank() && ProgramChip())
        OnButtonVerify();
}

void CTarvikDlg::OnButtonLockBit() {
    const BOOL bLock1 = IsDlgButtonChecked(kLock1Radio);
    const BOOL bLock2 = IsDlgButtonChecked(kLock2Radio);
    if (bLock1)
        WriteLockBit1();
    else if (bLock2)
        WriteLockBit2();
    else
        AfxMessageBox(this, "No select Lock bit", MB_OK);
}

// 0xE4 programs LB1 only (bit 1 clear, bit 2 set): mode 2, no further programming.
void CTarvikDlg::WriteLockBit1() {
    WriteLockBits(0xE4, "Lock 1 Bit", "Lock 1 Bit Ok");
}

// 0xE0 programs LB1 and LB2: mode 3, no programming and no reading.
void CTarvikDlg::WriteLockBit2() {
    WriteLockBits(0xE0, "Lock 2 Bit", "Lock 2 Bit Ok");
}

// The lock operations use the port that is open now; they never open one themselves.
// Unlike Erase they step the bar after the wait and the release of the chip.
void CTarvikDlg::WriteLockBits(BYTE nSecondByte, const char* pszCaption, const char* pszCaptionOk) {
    if (!m_Port.IsOpen()) {
        AfxMessageBox(this, kNoPortText, MB_OK);
        return;
    }
    BYTE out[4] = {0xAC, nSecondByte, 0x00, 0x00};
    BYTE in[4] = {};
    m_Progress.SetWindowText(pszCaption);
    m_Progress.SetPos(0);
    m_Progress.SetRange(0, 1);
    m_Progress.SetStep(1);
    RunDelays delays(m_nDelayBit, m_nDelayByte);
    if (!BeginProgrammingRun())
        return;
    SendInstructionFormat(out, in);
    ::Sleep(m_nDelayByte * 100);
    EndProgram();
    m_Progress.StepIt();
    m_Progress.SetWindowText(pszCaptionOk);
}
