// The main dialog with its serial programming link opened to the tests.
#pragma once

#include "app/tarvikDlg.h"

class LinkDialog : public CTarvikDlg {
public:
    using CTarvikDlg::ClearClock;
    using CTarvikDlg::ClearReset;
    using CTarvikDlg::Clock;
    using CTarvikDlg::ClockDelay;
    using CTarvikDlg::EndProgram;
    using CTarvikDlg::InitialReset;
    using CTarvikDlg::OffLedProgram;
    using CTarvikDlg::ProgramEnable;
    using CTarvikDlg::SendInstructionFormat;
    using CTarvikDlg::SetClock;
    using CTarvikDlg::SetReset;

    CParallelPort& Port() { return m_Port; }
    void SetDelays(UINT nBit, UINT nByte) {
        m_nDelayBit = nBit;
        m_nDelayByte = nByte;
    }
};
