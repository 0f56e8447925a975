#include "platform/ui/DialogManager.h"

#include "platform/ui/DialogBuilder.h"
#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>

namespace platform::ui {

namespace {

PopupMenuRunner g_popupRunner;

// Alt+Space opens the window menu wherever the focus is in the dialog. It must be caught
// before any control sees it: a focused button would take it as a click, a focused field
// would type a space. So it is watched for the whole application, for this dialog only.
class WindowMenuKey final : public QObject {
public:
    explicit WindowMenuKey(DialogManager& manager) : QObject(&manager), m_manager(manager) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (key->key() != Qt::Key_Space ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || widget == nullptr ||
            widget->window() != &m_manager.Dialog())
            return false;
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
            m_manager.ShowSystemMenu(m_manager.Dialog().mapToGlobal(QPoint(0, 0)));
        return true; // the control never sees it, not even its release
    }

private:
    DialogManager& m_manager;
};

} // namespace

SystemMenu::SystemMenu() {
    m_items.push_back({MF_STRING, SC_CLOSE, "&Close\tAlt+F4", {}});
}

void SystemMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const std::string& text) {
    m_items.push_back({nFlags, (nFlags & MF_SEPARATOR) != 0 ? 0u : nIDNewItem, text, {}});
}

void SystemMenu::AppendPopup(const std::string& text, std::vector<Item> entries) {
    m_items.push_back({MF_POPUP, 0u, text, std::move(entries)});
}

void SystemMenu::CheckMenuItem(UINT id, bool checked) {
    for (Item& item : m_items)
        for (Item& entry : item.entries)
            if (entry.id == id && (entry.flags & MF_SEPARATOR) == 0)
                entry.flags = checked ? (entry.flags | MF_CHECKED) : (entry.flags & ~MF_CHECKED);
}

void SystemMenu::CheckRadioItem(UINT nID) {
    for (Item& item : m_items) {
        if ((item.flags & MF_POPUP) == 0)
            continue;
        bool ours = false;
        for (const Item& entry : item.entries)
            ours = ours || entry.id == nID;
        if (!ours)
            continue;
        for (Item& entry : item.entries)
            entry.flags = entry.id == nID ? entry.flags | MF_CHECKED : entry.flags & ~MF_CHECKED;
    }
}

namespace {

void AddItems(QMenu& menu, const std::vector<SystemMenu::Item>& items) {
    for (const SystemMenu::Item& item : items) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu.addSeparator();
            continue;
        }
        if ((item.flags & MF_POPUP) != 0) {
            AddItems(*menu.addMenu(QString::fromStdString(item.text)), item.entries);
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(item.text));
        action->setData(item.id);
        if ((item.flags & MF_CHECKED) != 0) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

} // namespace

std::unique_ptr<QMenu> SystemMenu::CreateMenu(QWidget* parent) const {
    auto menu = std::make_unique<QMenu>(parent);
    AddItems(*menu, m_items);
    return menu;
}

void InstallPopupMenuRunner(PopupMenuRunner runner) {
    g_popupRunner = std::move(runner);
}

QAction* RunPopupMenu(QMenu& menu, const QPoint& globalPos) {
    if (g_popupRunner)
        return g_popupRunner(menu, globalPos);
    return menu.exec(globalPos);
}

DialogManager::DialogManager(QDialog& dialog, DialogTemplate tmpl, DialogUnits units)
    : QObject(&dialog), m_dialog(dialog), m_template(std::move(tmpl)), m_units(units) {
    setObjectName(QStringLiteral("tarvikDialogManager"));
    dialog.installEventFilter(this);
    qApp->installEventFilter(new WindowMenuKey(*this));
}

void DialogManager::ShowSystemMenu(const QPoint& globalPos) {
    std::unique_ptr<QMenu> menu = m_systemMenu.CreateMenu(&m_dialog);
    QAction* chosen = RunPopupMenu(*menu, globalPos);
    if (chosen == nullptr || !chosen->data().isValid())
        return;
    const UINT id = chosen->data().toUInt();
    menu.reset();
    if (onSysCommand)
        onSysCommand(id, 0);
    else
        DefaultSysCommand(id, 0);
}

void DialogManager::DefaultSysCommand(UINT nID, LPARAM) {
    if ((nID & 0xFFF0u) == SC_CLOSE)
        SendCancel();
}

void DialogManager::SendOk() {
    if (onOk)
        onOk();
    else
        m_dialog.done(IDOK);
}

void DialogManager::SendCancel() {
    if (onCancel)
        onCancel();
    else
        m_dialog.done(IDCANCEL);
}

bool DialogManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &m_dialog)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (modifiers == Qt::NoModifier)) {
            if (auto* focused = qobject_cast<QPushButton*>(m_dialog.focusWidget());
                focused != nullptr && focused->isEnabled()) {
                focused->click();
                return true;
            }
            for (QWidget* control : DialogControls(&m_dialog)) {
                auto* button = qobject_cast<QPushButton*>(control);
                if (button != nullptr && button->isDefault() && button->isVisible()) {
                    if (button->isEnabled())
                        button->click();
                    return true;
                }
            }
            SendOk();
            return true;
        }
        if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
            SendCancel();
            return true;
        }
        if (key->key() == Qt::Key_F1 && modifiers == Qt::NoModifier) {
            SendApplicationCommand(ID_HELP);
            return true;
        }
        return false;
    }
    case QEvent::ContextMenu:
        ShowSystemMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::Close:
        // The close box is the Cancel command; the dialog ends only if Cancel ends it.
        event->ignore();
        SendCancel();
        return true;
    default:
        return false;
    }
}

} // namespace platform::ui
