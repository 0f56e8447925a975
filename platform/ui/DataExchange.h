// Dialog data exchange: moving values between a dialog's members and its controls, and
// checking them on the way in.
//
// UpdateData(dialog, FALSE, exchange) writes the members into the controls;
// UpdateData(dialog, TRUE, exchange) reads and validates them in the order the exchange
// function names them. A refused field ends the reading: the user is told why (a box with
// an exclamation icon), the keyboard focus goes to the refused field with its whole text
// selected, and UpdateData returns FALSE; members named before it have been read, the
// refused one and those after it keep their values.
//
// While an exchange runs, the dialog ignores the change notifications of its controls
// (InDataExchange), so that writing a field does not look like the user editing it.
#pragma once

#include "base/WinTypes.h"
#include "platform/Exception.h"

#include <functional>
#include <optional>
#include <string>

class QAbstractButton;
class QLineEdit;
class QWidget;

// Thrown to end an exchange (or a command) after the user has been told what is wrong.
class CUserException : public CException {
public:
    const char* ClassName() const override { return "CUserException"; }
};

class CDataExchange {
public:
    CDataExchange(QWidget* pDlgWnd, BOOL bSaveAndValidate);

    // The control with this id; a missing control is a programming error (assertion) and
    // ends the exchange.
    QWidget* PrepareCtrl(int nIDC);
    QLineEdit* PrepareEditCtrl(int nIDC);
    // Ends a failed reading: focus and selection on the last edit prepared, then throws
    // CUserException.
    [[noreturn]] void Fail();

    // The member that the last DDX_Text read and its value from before the reading, until
    // the validation that follows has accepted it: a refused value is never taken.
    void HoldPending(UINT& member, UINT previous);
    // The validation accepted the value (bRefused FALSE) or refused it; either way the
    // pending member is settled.
    void SettlePending(BOOL bRefused);

    BOOL m_bSaveAndValidate;
    QWidget* m_pDlgWnd;
    QWidget* m_pLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

private:
    UINT* m_pPendingMember = nullptr;
    UINT m_nPendingPrevious = 0;
};

// Binds a member to a template control, once: later exchanges leave the binding alone.
void DDX_Control(CDataExchange* pDX, int nIDC, QAbstractButton*& rControl);
// Puts a control object in place of the template control (SubclassDlgItem), once.
void DDX_Control(CDataExchange* pDX, int nIDC, QWidget& rControl);
// An unsigned decimal number: shown as such, read by ParseUnsignedText.
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
// While reading: refuses a value outside minVal..maxVal, naming the range.
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);

namespace platform::ui {

inline constexpr const char* kPositiveIntegerText = "Please enter a positive integer.";
inline constexpr const char* kIntegerRangeText = "Please enter an integer between %1 and %2.";

// The reading rule for an unsigned field: optional blanks (spaces, tabs), an optional '+',
// one or more decimal digits, optional blanks. Nothing when the text breaks the rule; a
// number too large for 32 bits comes back as 0xFFFFFFFF.
std::optional<UINT> ParseUnsignedText(const std::string& text);

// Runs one exchange in the given direction; FALSE when a field was refused. Control
// notifications are ignored while it runs.
BOOL UpdateData(QWidget* dialog, BOOL bSaveAndValidate,
                const std::function<void(CDataExchange*)>& doDataExchange);
// True while an exchange of this dialog runs.
bool InDataExchange(const QWidget* dialog);

} // namespace platform::ui
