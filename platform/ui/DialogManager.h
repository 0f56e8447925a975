// The dialog manager of one built dialog: its keys, its close box and its system menu.
//
// Enter clicks the push button that has the focus, else the default push button, else sends
// the OK command (DialogManager::onOk); Escape and the close box send the Cancel command; F1
// sends the help command to the application (Help.h). A right-click on the dialog (or
// Alt+Space, or the menu key) opens the dialog's system menu; its entries are sent to
// DialogManager::onSysCommand. Alt+Space does so wherever the focus is and never reaches a
// control.
#pragma once

#include "base/WinTypes.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogUnits.h"

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QWidget;

// Menu flags and system commands.
inline constexpr UINT MF_STRING = 0x0000u;
inline constexpr UINT MF_SEPARATOR = 0x0800u;
inline constexpr UINT MF_CHECKED = 0x0008u;
inline constexpr UINT MF_POPUP = 0x0010u;
inline constexpr UINT SC_CLOSE = 0xF060u;

namespace platform::ui {

// The window's system menu: a fixed Close entry, then whatever the program appends.
class SystemMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::string text;          // '&' marks the mnemonic
        std::vector<Item> entries; // of an MF_POPUP item: its submenu
    };

    SystemMenu();
    void AppendMenu(UINT nFlags, UINT nIDNewItem = 0, const std::string& text = {});
    // A submenu of entries (MF_STRING, optionally MF_CHECKED, or MF_SEPARATOR).
    void AppendPopup(const std::string& text, std::vector<Item> entries);
    // Sets or clears the check mark of every entry with this id, submenus included.
    void CheckMenuItem(UINT id, bool checked);
    // Ticks the entry nID of the submenus and clears the others of its submenu.
    void CheckRadioItem(UINT nID);
    const std::vector<Item>& Items() const { return m_items; }
    // A Qt menu with the entries; each action carries its command id as data.
    std::unique_ptr<QMenu> CreateMenu(QWidget* parent) const;

private:
    std::vector<Item> m_items;
};

// Shows a popup menu and returns the action chosen, or nullptr. Tests install their own.
using PopupMenuRunner = std::function<QAction*(QMenu& menu, const QPoint& globalPos)>;
void InstallPopupMenuRunner(PopupMenuRunner runner); // empty: QMenu::exec
QAction* RunPopupMenu(QMenu& menu, const QPoint& globalPos);

// The keyboard, close box and system menu behaviour of one dialog (see above).
class DialogManager : public QObject {
    Q_OBJECT

public:
    DialogManager(QDialog& dialog, DialogTemplate tmpl, DialogUnits units);

    QDialog& Dialog() const { return m_dialog; }
    const DialogTemplate& Template() const { return m_template; }
    const DialogUnits& Units() const { return m_units; }
    SystemMenu& GetSystemMenu() { return m_systemMenu; }

    // The OK and Cancel commands; both end the dialog (with IDOK or IDCANCEL) unless set.
    std::function<void()> onOk;
    std::function<void()> onCancel;
    // System menu commands; by default SC_CLOSE sends the Cancel command.
    std::function<void(UINT nID, LPARAM lParam)> onSysCommand;

    // Shows the system menu at a global position and sends the chosen command.
    void ShowSystemMenu(const QPoint& globalPos);
    // What the dialog does with a system command it does not handle itself.
    void DefaultSysCommand(UINT nID, LPARAM lParam);
    void SendOk();
    void SendCancel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDialog& m_dialog;
    DialogTemplate m_template;
    DialogUnits m_units;
    SystemMenu m_systemMenu;
};

} // namespace platform::ui
