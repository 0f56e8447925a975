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
// Each write with the read that shows its byte.
struct ByteInstructions {
    BYTE write;
    BYTE read;
};
constexpr ByteInstructions kLowThenHigh[] = {{kWriteLow, kReadLow}, {kWriteHigh, kReadHigh}};
// Read Lock and Fuse Bits: bit 7 is LB1, bit 6 LB2, and a programmed bit reads 0. The chip
// answers it in every lock mode, mode 3 included.
constexpr BYTE kReadLockBits = 0x58;
constexpr BYTE kLockBit1 = 0x80;
constexpr BYTE kLockBit2 = 0x40;

const char* const kNoDeviceText =
    "No device answers.\n\nCheck that the adapter is plugged into the selected port, that the "
    "chip has power, and try a larger bit delay.";
const char* const kEraseIncompleteText =
    "Erase did not complete: the chip still holds data.\n\nRaise the Byte delay and erase again.";
const char* const kProgramErrorPattern =
    "Program Error at address 0x%04X: the chip holds 0x%02X, the file 0x%02X.\n\nThe chip may be "
    "locked (erase it first), or its writes need more time: raise the Byte delay.";
const char* const kLockBitsPattern = "The lock bits did not take: the chip reads 0x%02X.";
const char* const kNoPortText =
    "No port is open yet.\n\nChoose Lpt1, Lpt2 or Lpt3, then run Erase, Blank, Program or "
    "Verify once to open it.";

template <typename... Values> std::string Format(const char* pattern, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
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
    // Word 0 only: enough to see an erase that did not run or did not finish in its wait,
    // at the cost of two instructions. Blank is the full check, and Auto runs it.
    const BYTE low = ProgramMemoryInstruction(kReadLow, 0, 0x00);
    const BYTE high = ProgramMemoryInstruction(kReadHigh, 0, 0x00);
    if (low != 0xFF || high != 0xFF) {
        AfxMessageBox(this, kEraseIncompleteText, MB_ICONEXCLAMATION);
        EndProgram();
        return FALSE;
    }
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
    if (!WriteFlash()) {
        EndProgram();
        return FALSE;
    }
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
        for (const ByteInstructions& half : kLowThenHigh) {
            ProgramMemoryInstruction(half.write, w, m_FlashImage[b]);
            ::Sleep(m_nDelayByte * 4);
            // The byte read back once the write has had its wait: a locked chip, a bit that
            // no longer programs or a write slower than the wait all show here, on the byte
            // they spoil, and the run stops there.
            const BYTE onChip = ProgramMemoryInstruction(half.read, w, 0x00);
            if (onChip != m_FlashImage[b]) {
                AfxMessageBox(this,
                              Format(kProgramErrorPattern, static_cast<unsigned>(b),
                                     static_cast<unsigned>(onChip),
                                     static_cast<unsigned>(m_FlashImage[b])),
                              MB_ICONEXCLAMATION);
                return FALSE;
            }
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
// Unlike Erase they step the bar after the wait and the release of the chip. The lock bits
// are read back before the release: each bit the instruction asked for (a 0 in bit 1 of
// the second byte asks for LB1, a 0 in bit 2 for LB2) must read programmed.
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
    BYTE readOut[4] = {kReadLockBits, 0x00, 0x00, 0x00};
    SendInstructionFormat(readOut, in);
    const BYTE asked = static_cast<BYTE>(((nSecondByte & 0x02) == 0 ? kLockBit1 : 0) |
                                         ((nSecondByte & 0x04) == 0 ? kLockBit2 : 0));
    if ((in[3] & asked) != 0) {
        AfxMessageBox(this, Format(kLockBitsPattern, static_cast<unsigned>(in[3])),
                      MB_ICONEXCLAMATION);
        EndProgram();
        return;
    }
    EndProgram();
    m_Progress.StepIt();
    m_Progress.SetWindowText(pszCaptionOk);
}
