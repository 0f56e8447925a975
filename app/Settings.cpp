// The stored settings (section "S8535" of the profile) and the opening of the chosen port.
#include "app/tarvikDlg.h"

#include "isp/DelayLimits.h"
#include "platform/Assert.h"
#include "platform/Profile.h"

#include <QAbstractButton>

#include <algorithm>

namespace {

constexpr const char* kSection = "S8535";
constexpr const char* kLptPort = "LPT PORT";
constexpr const char* kDelayBit = "DELAY BIT";
constexpr const char* kDelayByte = "DELAY BYTE";

// BM_SETCHECK on one radio button: the others of its group are left as they are.
void SetCheck(QAbstractButton* button) {
    ASSERT(button != nullptr);
    if (button != nullptr)
        button->setChecked(true);
}

} // namespace

int CTarvikDlg::SetLpt() {
    const int n = static_cast<int>(GetProfileInt(kSection, kLptPort, 0));
    if (n < 1 || n > 3) {
        // No port chosen yet, or a stored number that names none of LPT1 to LPT3 (a
        // hand-edited profile): ask for one, or every operation would end without a word.
        // The radio buttons store the choice; nothing is opened on this call.
        m_LptDlg.DoModal();
    }
    switch (n) {
    case 1:
        m_Port.Open(1);
        SetCheck(m_Lpt1);
        break;
    case 2:
        m_Port.Open(2);
        SetCheck(m_Lpt2);
        break;
    case 3:
        m_Port.Open(3);
        SetCheck(m_Lpt3);
        break;
    default:
        break;
    }
    UpdateData(FALSE);
    return TRUE;
}

void CTarvikDlg::LoadDelays() {
    m_nDelayBit = std::min(GetProfileInt(kSection, kDelayBit, 0), isp::kLargestDelay);
    m_nDelayByte = std::min(GetProfileInt(kSection, kDelayByte, 0), isp::kLargestDelay);
    if (m_nDelayBit == 0) {
        m_nDelayBit = 1;
        WriteProfileInt(kSection, kDelayBit, 1);
    }
    if (m_nDelayByte == 0) {
        m_nDelayByte = 1;
        WriteProfileInt(kSection, kDelayByte, 1);
    }
    UpdateData(FALSE);
}

void CTarvikDlg::OnRadioLpt1() {
    WriteProfileInt(kSection, kLptPort, 1);
}

void CTarvikDlg::OnRadioLpt2() {
    WriteProfileInt(kSection, kLptPort, 2);
}

void CTarvikDlg::OnRadioLpt3() {
    WriteProfileInt(kSection, kLptPort, 3);
}

void CTarvikDlg::OnChangeEditBit() {
    UpdateData(TRUE);
    // Stored whether or not the reading succeeded: a refused text leaves the member as it was.
    WriteProfileInt(kSection, kDelayBit, static_cast<int>(m_nDelayBit));
}

void CTarvikDlg::OnChangeEditByte() {
    UpdateData(TRUE);
    WriteProfileInt(kSection, kDelayByte, static_cast<int>(m_nDelayByte));
}
