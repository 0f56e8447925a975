#include "platform/ui/CommandWrapper.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/DialogBuilder.h"
#include "platform/ui/MessageBox.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

BOOL CMemoryException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    const char* text = "Out of memory.";
    std::strncpy(lpszError, text, nMaxError - 1);
    lpszError[nMaxError - 1] = '\0';
    return TRUE;
}

namespace platform::ui {

std::string ErrorMessageOf(const CException& e) {
    std::vector<char> buffer(1024, '\0');
    if (!e.GetErrorMessage(buffer.data(), static_cast<UINT>(buffer.size())) || buffer[0] == '\0')
        return kInternalErrorText;
    return buffer.data();
}

void ReportCommandException(QWidget* owner, const CException& e) {
    if (dynamic_cast<const CUserException*>(&e) != nullptr)
        return;
    if (dynamic_cast<const CMemoryException*>(&e) != nullptr) {
        AfxMessageBox(owner, ErrorMessageOf(e), MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
        return;
    }
    AfxMessageBox(owner, ErrorMessageOf(e), MB_ICONSTOP);
}

bool RunCommand(QWidget* owner, const std::function<void()>& command) {
    try {
        command();
        return true;
    } catch (const CException& e) {
        ReportCommandException(owner, e);
    } catch (const std::bad_alloc&) {
        ReportCommandException(owner, CMemoryException());
    } catch (const std::exception& e) {
        const char* what = e.what();
        AfxMessageBox(owner, what != nullptr && what[0] != '\0' ? what : kInternalErrorText,
                      MB_ICONSTOP);
    } catch (...) {
        AfxMessageBox(owner, kInternalErrorText, MB_ICONSTOP);
    }
    return false;
}

bool ConnectCommand(QWidget* dialog, int id, UINT notification, std::function<void()> handler) {
    QWidget* control = GetDlgItem(dialog, id);
    auto run = [dialog, handler = std::move(handler)] {
        if (InDataExchange(dialog))
            return;
        RunCommand(dialog, handler);
    };
    if (notification == BN_CLICKED) {
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            QObject::connect(button, &QAbstractButton::clicked, dialog, run);
            return true;
        }
    } else if (notification == EN_CHANGE) {
        if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            QObject::connect(edit, &QLineEdit::textChanged, dialog, run);
            return true;
        }
    }
    return false;
}

} // namespace platform::ui
