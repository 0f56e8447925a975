// The dialog's device operations: the engine's, on the dialog's flash image, showing through
// the window (isp/DeviceOperations.cpp says what each run does, in which order).
#include "app/tarvikDlg.h"

#include "isp/Instructions.h"
#include "res/resource.h"

BOOL CTarvikDlg::BeginProgrammingRun() {
    return m_Operations.BeginProgrammingRun();
}

BYTE CTarvikDlg::ProgramMemoryInstruction(BYTE nOpcode, DWORD nWord, BYTE nData) {
    return isp::ProgramMemoryInstruction(m_Link, nOpcode, nWord, nData);
}

void CTarvikDlg::OnButtonErase() {
    EraseChip();
}

BOOL CTarvikDlg::EraseChip() {
    return m_Operations.Erase();
}

int CTarvikDlg::OnButtonBlank() {
    return m_Operations.Blank();
}

void CTarvikDlg::OnButtonProgram() {
    ProgramChip();
}

BOOL CTarvikDlg::ProgramChip() {
    return m_Operations.Program(m_FlashImage, m_nLastAddress);
}

int CTarvikDlg::WriteFlash() {
    return m_Operations.WriteFlash(m_FlashImage, m_nLastAddress);
}

int CTarvikDlg::OnButtonVerify() {
    return m_Operations.Verify(m_FlashImage, m_nLastAddress);
}

void CTarvikDlg::OnButtonAuto() {
    m_Operations.Auto(m_FlashImage, m_nLastAddress);
}

// Both radio buttons are looked up before either is tested.
void CTarvikDlg::OnButtonLockBit() {
    const BOOL bLock1 = IsDlgButtonChecked(IDC_RADIO_LOCK1);
    const BOOL bLock2 = IsDlgButtonChecked(IDC_RADIO_LOCK2);
    if (bLock1)
        WriteLockBit1();
    else if (bLock2)
        WriteLockBit2();
    else
        m_Operations.LockBit(isp::LockChoice::None);
}

void CTarvikDlg::WriteLockBit1() {
    m_Operations.LockBit(isp::LockChoice::Lock1);
}

void CTarvikDlg::WriteLockBit2() {
    m_Operations.LockBit(isp::LockChoice::Lock2);
}

void CTarvikDlg::WriteLockBits(BYTE nSecondByte, const char* pszCaption, const char* pszCaptionOk) {
    m_Operations.WriteLockBits(nSecondByte, pszCaption, pszCaptionOk);
}
