// The command wrapper: every dialog command (a click, an edit, a system-menu entry, the
// OK and Cancel commands, the dialog's initialisation) runs inside RunCommand, which catches
// whatever exception leaves it and tells the user, so that the dialog stays open and usable.
// The rest of the interrupted command does not run; its local objects are destroyed on the
// way out.
//
//   CUserException            nothing (the user has been told already)
//   CMemoryException          its text, exclamation icon, system-modal
//   std::bad_alloc            as CMemoryException
//   any other CException      its text (GetErrorMessage), stop icon
//   any other exception       its what() text, stop icon
//   ... and for all of them, "Internal application error." when there is no text.
#pragma once

#include "base/WinTypes.h"
#include "platform/Exception.h"

#include <functional>
#include <string>

class QWidget;

class CMemoryException : public CException {
public:
    BOOL GetErrorMessage(char* lpszError, UINT nMaxError,
                         UINT* pnHelpContext = nullptr) const override;
    const char* ClassName() const override { return "CMemoryException"; }
};

// Notification codes of the controls' commands.
inline constexpr UINT BN_CLICKED = 0x0000u;
inline constexpr UINT EN_CHANGE = 0x0300u;

namespace platform::ui {

inline constexpr const char* kInternalErrorText = "Internal application error.";

// The exception's own text; "Internal application error." when it has none.
std::string ErrorMessageOf(const CException& e);
// Tells the user about an exception that left a command, as the table above says.
void ReportCommandException(QWidget* owner, const CException& e);
// Runs a command; true when it ended without an exception.
bool RunCommand(QWidget* owner, const std::function<void()>& command);

// Routes a notification of the dialog's control id to a handler, through RunCommand:
// BN_CLICKED is a click of a button, EN_CHANGE any change of an edit's text (typing,
// deleting, pasting, undo, or setting it by program). Notifications that arrive while the
// dialog exchanges data are ignored. False when the control is not there or cannot send
// that notification.
bool ConnectCommand(QWidget* dialog, int id, UINT notification, std::function<void()> handler);

} // namespace platform::ui
