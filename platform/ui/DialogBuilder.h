// Turns a dialog template into Qt widgets and gives the dialog the keyboard and menu
// behaviour of the dialog manager it was designed for.
//
// Its parts: DialogUnits.h (dialog units from the font's metrics), ControlFactory.h (the
// widget for each control), RadioButton.h (the template's radio groups), DialogManager.h
// (keys, close box and system menu). This header includes them all.
//
// Every control is a direct child of the dialog, placed at its template rectangle, created in
// template order (which is the tab order), and carries its template id. Controls with
// WS_TABSTOP take focus with Tab; buttons and edits without it still take focus on a click.
// Automatic radio buttons form groups as the template groups them: a control with WS_GROUP
// starts a group that runs to the next control with WS_GROUP; clicking a radio button
// checks it and unchecks the other radio buttons of its group; setting a check by program
// touches no other button. No button is a default button unless its style says so.
#pragma once

#include "base/WinTypes.h"
#include "platform/ui/ControlFactory.h"
#include "platform/ui/DialogManager.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/RadioButton.h"

#include <vector>

class QDialog;
class QWidget;

namespace platform::ui {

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

} // namespace platform::ui
