// Turns a dialog template into Qt widgets and gives the dialog the keyboard and menu
// behaviour of the dialog manager it was designed for.
//
// Dialog units come from the dialog font's real metrics: one horizontal unit is a quarter
// of the font's average letter width, one vertical unit an eighth of its height. The
// template's own font is not available here; a sans-serif font of the template's point size
// stands in for it, so the layout scales with whatever that font measures.
//
// Every control is a direct child of the dialog, placed at its template rectangle, created in
// template order (which is the tab order), and carries its template id. Controls with
// WS_TABSTOP take focus with Tab; buttons and edits without it still take focus on a click.
// Automatic radio buttons form groups as the template groups them: a control with WS_GROUP
// starts a group that runs to the next control with WS_GROUP; clicking a radio button
// checks it and unchecks the other radio buttons of its group; setting a check by program
// touches no other button. No button is a default button unless its style says so.
//
// Keys, as in the dialogs the templates come from: Enter clicks the push button that has the
// focus, else the default push button, else sends the OK command (DialogManager::onOk);
// Escape and the close box send the Cancel command; F1 sends the help command to the
// application (Help.h). A right-click on the dialog (or Alt+Space, or the menu key) opens
// the dialog's system menu; its entries are sent to DialogManager::onSysCommand.
#pragma once

#include "base/WinTypes.h"
#include "platform/ui/DialogTemplate.h"

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QRadioButton>
#include <QRect>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QMenu;
class QAction;
class QWidget;

// Menu flags and system commands.
inline constexpr UINT MF_STRING = 0x0000u;
inline constexpr UINT MF_SEPARATOR = 0x0800u;
inline constexpr UINT SC_CLOSE = 0xF060u;

namespace platform::ui {

// Windows' MulDiv: a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }
    int X(int du) const { return MulDiv(du, m_baseX, 4); }
    int Y(int du) const { return MulDiv(du, m_baseY, 8); }
    // A rectangle in dialog units as pixels, the way the dialog manager maps it.
    QRect Map(int x, int y, int cx, int cy) const;

private:
    int m_baseX;
    int m_baseY;
};

// The font that stands in for a template's font.
QFont DialogFont(const DialogTemplate& tmpl);

// Where the builder gets the pictures that templates name.
struct DialogResources {
    std::function<QPixmap(int id)> bitmap;
};

// The window's system menu: a fixed Close entry, then whatever the program appends.
class SystemMenu {
public:
    struct Item {
        UINT flags;
        UINT id;
        std::string text; // '&' marks the mnemonic
    };

    SystemMenu();
    void AppendMenu(UINT nFlags, UINT nIDNewItem = 0, const std::string& text = {});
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

// The keyboard, close box and system menu behaviour of one dialog (see the file comment).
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

// Builds the dialog's window from its template: title, font, fixed client size, window
// flags and the controls. Returns the dialog's manager (owned by the dialog).
DialogManager& BuildDialog(QDialog& dialog, const DialogTemplate& tmpl,
                           const DialogResources& resources = {});
// The manager of a built dialog; nullptr for other widgets.
DialogManager* ManagerOf(const QWidget* dialog);

// The control with this id (the first one, for IDC_STATIC); nullptr when there is none.
QWidget* GetDlgItem(const QWidget* dialog, int id);
template <class T> T* GetDlgItemAs(const QWidget* dialog, int id) {
    return qobject_cast<T*>(GetDlgItem(dialog, id));
}
// A control's template id; 0 for widgets that are not template controls.
int GetDlgCtrlID(const QWidget* control);
// BST_CHECKED (1) when the button with this id is checked, else 0.
UINT IsDlgButtonChecked(const QWidget* dialog, int id);
// The template controls in template order.
std::vector<QWidget*> DialogControls(const QWidget* dialog);

// Puts control in place of the template control id: same parent, rectangle, stacking,
// visibility, tab position and id; the template's widget goes away. A border the template
// gives the control is drawn around it. False when there is no such control.
bool SubclassDlgItem(QWidget* dialog, int id, QWidget& control);

// An automatic radio button: clicking it (or moving to it with an arrow key) checks it and
// unchecks the others of its template group; setChecked touches only this button.
class AutoRadioButton : public QRadioButton {
    Q_OBJECT

public:
    explicit AutoRadioButton(const QString& text, QWidget* parent);
    // The radio buttons of this button's group, in template order (this one included).
    void SetGroup(std::shared_ptr<std::vector<AutoRadioButton*>> group) {
        m_group = std::move(group);
    }
    std::vector<AutoRadioButton*> Group() const;

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::shared_ptr<std::vector<AutoRadioButton*>> m_group;
};

// The text a static control shows for a template text: without SS_NOPREFIX, "&&" shows
// as one '&' and a single '&' (the mnemonic mark) is not shown.
std::string StaticDisplayText(const std::string& text, DWORD style);

} // namespace platform::ui
