#include "platform/ui/DataExchange.h"

#include "platform/Assert.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>

#include <cstdint>

namespace {

constexpr const char* kExchangeProperty = "tarvikDataExchange";

void Refuse(CDataExchange* pDX, const std::string& text) {
    AfxMessageBox(pDX->m_pDlgWnd, text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

} // namespace

CDataExchange::CDataExchange(QWidget* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

QWidget* CDataExchange::PrepareCtrl(int nIDC) {
    QWidget* control = platform::ui::GetDlgItem(m_pDlgWnd, nIDC);
    ASSERT(control != nullptr);
    if (control == nullptr)
        throw CUserException();
    m_pLastControl = control;
    m_bEditLastControl = FALSE;
    return control;
}

QLineEdit* CDataExchange::PrepareEditCtrl(int nIDC) {
    QWidget* control = PrepareCtrl(nIDC);
    auto* edit = qobject_cast<QLineEdit*>(control);
    ASSERT(edit != nullptr);
    if (edit == nullptr)
        throw CUserException();
    m_bEditLastControl = TRUE;
    return edit;
}

void CDataExchange::HoldPending(UINT& member, UINT previous) {
    m_pPendingMember = &member;
    m_nPendingPrevious = previous;
}

void CDataExchange::SettlePending(BOOL bRefused) {
    if (bRefused && m_pPendingMember != nullptr)
        *m_pPendingMember = m_nPendingPrevious;
    m_pPendingMember = nullptr;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_pLastControl != nullptr) {
        m_pLastControl->setFocus(Qt::OtherFocusReason);
        if (m_bEditLastControl)
            if (auto* edit = qobject_cast<QLineEdit*>(m_pLastControl))
                edit->selectAll();
    }
    throw CUserException();
}

void DDX_Control(CDataExchange* pDX, int nIDC, QAbstractButton*& rControl) {
    if (rControl != nullptr)
        return;
    rControl = qobject_cast<QAbstractButton*>(pDX->PrepareCtrl(nIDC));
    ASSERT(rControl != nullptr);
}

void DDX_Control(CDataExchange* pDX, int nIDC, QWidget& rControl) {
    if (platform::ui::GetDlgItem(pDX->m_pDlgWnd, nIDC) == &rControl)
        return;
    pDX->PrepareCtrl(nIDC);
    const bool placed = platform::ui::SubclassDlgItem(pDX->m_pDlgWnd, nIDC, rControl);
    ASSERT(placed);
    pDX->m_pLastControl = &rControl;
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) {
    QLineEdit* edit = pDX->PrepareEditCtrl(nIDC);
    if (!pDX->m_bSaveAndValidate) {
        edit->setText(QString::number(value));
        return;
    }
    std::optional<UINT> number = platform::ui::ParseUnsignedText(edit->text().toStdString());
    if (!number)
        Refuse(pDX, platform::ui::kPositiveIntegerText);
    pDX->HoldPending(value, value);
    value = *number;
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    ASSERT(minVal <= maxVal);
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) {
        pDX->SettlePending(FALSE);
        return;
    }
    pDX->SettlePending(TRUE); // the refused value is not taken
    std::string text = platform::ui::kIntegerRangeText;
    text.replace(text.find("%1"), 2, std::to_string(minVal));
    text.replace(text.find("%2"), 2, std::to_string(maxVal));
    Refuse(pDX, text);
}

namespace platform::ui {

std::optional<UINT> ParseUnsignedText(const std::string& text) {
    std::size_t i = 0;
    auto blank = [&](std::size_t at) { return text[at] == ' ' || text[at] == '\t'; };
    while (i < text.size() && blank(i))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    const std::size_t digitsStart = i;
    std::uint64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        if (value > 0xFFFFFFFFull)
            value = 0x100000000ull; // saturates; keeps the arithmetic from overflowing
        ++i;
    }
    if (i == digitsStart)
        return std::nullopt;
    while (i < text.size() && blank(i))
        ++i;
    if (i != text.size())
        return std::nullopt;
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<UINT>(value);
}

namespace {

// Counts the running exchanges of a dialog (an exchange may run inside another one's box).
class ExchangeGuard {
public:
    explicit ExchangeGuard(QWidget* dialog) : m_dialog(dialog) { Add(1); }
    ~ExchangeGuard() { Add(-1); }
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

private:
    void Add(int n) {
        if (m_dialog)
            m_dialog->setProperty(kExchangeProperty,
                                  m_dialog->property(kExchangeProperty).toInt() + n);
    }
    QPointer<QWidget> m_dialog;
};

} // namespace

BOOL UpdateData(QWidget* dialog, BOOL bSaveAndValidate,
                const std::function<void(CDataExchange*)>& doDataExchange) {
    ExchangeGuard guard(dialog);
    CDataExchange dx(dialog, bSaveAndValidate);
    try {
        doDataExchange(&dx);
    } catch (const CUserException&) {
        return FALSE;
    }
    return TRUE;
}

bool InDataExchange(const QWidget* dialog) {
    return dialog != nullptr && dialog->property(kExchangeProperty).toInt() > 0;
}

} // namespace platform::ui
