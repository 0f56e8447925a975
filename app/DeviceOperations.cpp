// The dialog's device operations: the engine's, on the dialog's flash image, showing through
// the window (isp/DeviceOperations.cpp says what each run does, in which order).
#include "app/tarvikDlg.h"

#include "isp/Instructions.h"
#include "platform/ui/BusyWindow.h"
#include "platform/ui/MessageBox.h"
#include "res/resource.h"

namespace {

constexpr char kNoHexFileText[] = "No hex file is loaded. Open a hex file first.";

} // namespace

// Without a file the image is all 0 and its last address 0: writing it would put 0x0000
// into word 0 of the chip, and comparing with it means nothing.
BOOL CTarvikDlg::HexFileLoaded() {
    if (m_bImageLoaded)
        return TRUE;
    AfxMessageBox(this, kNoHexFileText, MB_ICONINFORMATION);
    return FALSE;
}

void CTarvikDlg::RunOnChip(const std::function<void()>& operation) {
    if (m_pBusy != nullptr) {
        operation(); // a step of a run already under way
        return;
    }
    m_bStopRequested = false;
    {
        platform::ui::BusyWindow busy(*this, [this] { m_bStopRequested = true; });
        struct Running {
            CTarvikDlg& dlg;
            ~Running() { dlg.m_pBusy = nullptr; }
        } running{*this};
        m_pBusy = &busy;
        try {
            if (PrepareChipType())
                operation();
            // Input given after the run's last instruction is the run's too: taken and
            // dropped here, before the window listens again.
            platform::ui::BusyWindow::KeepAlive();
        } catch (const isp::RunStopped&) {
            // The link has released the chip; the window ends below.
        }
    }
    // Also when the run ended on its own before it reached another instruction.
    if (m_bStopRequested)
        OnCancel();
}

BOOL CTarvikDlg::BeginProgrammingRun() {
    return m_Operations.BeginProgrammingRun();
}

BYTE CTarvikDlg::ProgramMemoryInstruction(BYTE nOpcode, DWORD nWord, BYTE nData) {
    return isp::ProgramMemoryInstruction(m_Link, nOpcode, nWord, nData);
}

void CTarvikDlg::OnButtonErase() {
    RunOnChip([this] { EraseChip(); });
}

BOOL CTarvikDlg::EraseChip() {
    return m_Operations.Erase();
}

int CTarvikDlg::OnButtonBlank() {
    BOOL bBlank = FALSE;
    RunOnChip([&] { bBlank = m_Operations.Blank(); });
    return bBlank;
}

void CTarvikDlg::OnButtonProgram() {
    if (!HexFileLoaded() || !ReloadIfChanged())
        return;
    RunOnChip([this] {
        ShowReloadNotice();
        ProgramChip();
    });
}

BOOL CTarvikDlg::ProgramChip() {
    return m_Operations.Program(m_FlashImage, m_nLastAddress);
}

int CTarvikDlg::WriteFlash() {
    return m_Operations.WriteFlash(m_FlashImage, m_nLastAddress);
}

int CTarvikDlg::OnButtonVerify() {
    if (!HexFileLoaded() || !ReloadIfChanged())
        return FALSE;
    BOOL bSame = FALSE;
    RunOnChip([&] {
        ShowReloadNotice();
        bSame = m_Operations.Verify(m_FlashImage, m_nLastAddress);
    });
    return bSame;
}

// Auto would erase the chip and then have nothing to write: it asks for the file first.
// A file that changed and no longer loads stops it before the erase, too.
void CTarvikDlg::OnButtonAuto() {
    if (!HexFileLoaded() || !ReloadIfChanged())
        return;
    RunOnChip([this] {
        ShowReloadNotice();
        m_Operations.Auto(m_FlashImage, m_nLastAddress);
    });
}

// Both radio buttons are looked up before either is tested.
void CTarvikDlg::OnButtonLockBit() {
    const BOOL bLock1 = IsDlgButtonChecked(IDC_RADIO_LOCK1);
    const BOOL bLock2 = IsDlgButtonChecked(IDC_RADIO_LOCK2);
    RunOnChip([&] {
        if (bLock1)
            WriteLockBit1();
        else if (bLock2)
            WriteLockBit2();
        else
            m_Operations.LockBit(isp::LockChoice::None);
    });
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
