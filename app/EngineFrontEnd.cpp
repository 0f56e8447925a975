// What the engine shows, through the window: the progress control receives exactly the
// calls the operations make, and each message is a box with one OK button owned by the
// dialog.
#include "app/tarvikDlg.h"

#include "platform/ui/MessageBox.h"

void CTarvikDlg::EngineFrontEnd::SetCaption(const std::string& text) {
    m_dlg.m_Progress.SetWindowText(text);
}

void CTarvikDlg::EngineFrontEnd::SetRange(int nLower, int nUpper) {
    m_dlg.m_Progress.SetRange(nLower, nUpper);
}

void CTarvikDlg::EngineFrontEnd::SetStep(int nStep) {
    m_dlg.m_Progress.SetStep(nStep);
}

void CTarvikDlg::EngineFrontEnd::SetPos(int nPos) {
    m_dlg.m_Progress.SetPos(nPos);
}

void CTarvikDlg::EngineFrontEnd::StepIt() {
    m_dlg.m_Progress.StepIt();
}

// A read-back that shows the chip did not take what was sent is a warning; everything else
// is a plain message.
void CTarvikDlg::EngineFrontEnd::Show(const isp::Message& message) {
    switch (message.kind) {
    case isp::MessageKind::EraseIncomplete:
    case isp::MessageKind::ProgramError:
    case isp::MessageKind::LockBitsNotTaken:
        AfxMessageBox(&m_dlg, message.text, MB_ICONEXCLAMATION);
        break;
    default:
        AfxMessageBox(&m_dlg, message.text, MB_OK);
        break;
    }
}

void CTarvikDlg::EngineFrontEnd::OpenForRun() {
    m_dlg.SetLpt();
}
