// The dialog's serial programming link: the engine's link on m_Port, timed by the window's
// delay factors (isp/SerialLink.cpp says how each line moves).
#include "app/tarvikDlg.h"

void CTarvikDlg::SetClock() {
    m_Link.SetClock();
}

void CTarvikDlg::ClearClock() {
    m_Link.ClearClock();
}

void CTarvikDlg::SetReset() {
    m_Link.SetReset();
}

void CTarvikDlg::ClearReset() {
    m_Link.ClearReset();
}

void CTarvikDlg::OffLedProgram() {
    m_Link.OffLedProgram();
}

void CTarvikDlg::ClockDelay() {
    m_Link.ClockDelay();
}

void CTarvikDlg::Clock() {
    m_Link.Clock();
}

int CTarvikDlg::SendInstructionFormat(BYTE* pOut, BYTE* pIn) {
    return m_Link.SendInstructionFormat(pOut, pIn);
}

int CTarvikDlg::ProgramEnable() {
    return m_Link.ProgramEnable();
}

void CTarvikDlg::InitialReset() {
    m_Link.InitialReset();
}

void CTarvikDlg::EndProgram() {
    m_Link.EndProgram();
}
