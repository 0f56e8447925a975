#include "platform/ui/DialogBuilder.h"

#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace platform::ui {

namespace {

constexpr const char* kIdProperty = "tarvikDlgCtrlId";
constexpr const char* kStyleProperty = "tarvikDlgStyle";

// The controls of each built dialog in template order, kept by its manager.
struct ControlList : QObject {
    std::vector<QPointer<QWidget>> controls;
};

ControlList* ControlsOf(const QWidget* dialog) {
    if (dialog == nullptr)
        return nullptr;
    return dynamic_cast<ControlList*>(dialog->findChild<QObject*>(
        QStringLiteral("tarvikControlList"), Qt::FindDirectChildrenOnly));
}

void Tag(QWidget* widget, const DialogItemTemplate& item) {
    widget->setProperty(kIdProperty, item.id);
    widget->setProperty(kStyleProperty, static_cast<unsigned>(item.style));
    widget->setObjectName(QStringLiteral("ctl%1").arg(item.id));
}

bool TakesFocus(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr;
}

} // namespace

DialogManager& BuildDialog(QDialog& dialog, const DialogTemplate& tmpl,
                           const DialogResources& resources) {
    if (DialogManager* built = ManagerOf(&dialog))
        return *built; // a window is built once
    const QFont font = DialogFont(tmpl);
    const DialogUnits units(font);
    dialog.setFont(font);
    dialog.setWindowTitle(QString::fromStdString(tmpl.caption));

    // WS_EX_APPWINDOW: a window of its own with a taskbar entry, not a dialog of another.
    Qt::WindowFlags flags =
        ((tmpl.exStyle & WS_EX_APPWINDOW) != 0 ? Qt::Window : Qt::Dialog) | Qt::CustomizeWindowHint;
    if ((tmpl.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if ((tmpl.style & WS_SYSMENU) != 0)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((tmpl.style & WS_MINIMIZEBOX) != 0)
        flags |= Qt::WindowMinimizeButtonHint;
    dialog.setWindowFlags(flags);
    dialog.setFixedSize(units.X(tmpl.cx), units.Y(tmpl.cy));
    if (tmpl.x != 0 || tmpl.y != 0)
        dialog.move(units.X(tmpl.x), units.Y(tmpl.y));

    auto* list = new ControlList;
    list->setObjectName(QStringLiteral("tarvikControlList"));
    list->setParent(&dialog);
    std::shared_ptr<std::vector<AutoRadioButton*>> radioGroup;
    QWidget* previousFocusable = nullptr;
    std::vector<QWidget*> groupBoxes;
    for (const DialogItemTemplate& item : tmpl.items) {
        QWidget* widget = CreateControl(&dialog, item, resources, radioGroup);
        Tag(widget, item);
        widget->setGeometry(units.Map(item.x, item.y, item.cx, item.cy));
        if (auto* label = qobject_cast<QLabel*>(widget);
            label != nullptr && (item.style & SS_TYPEMASK) == SS_BITMAP &&
            (item.style & SS_CENTERIMAGE) == 0 && !label->pixmap().isNull()) {
            // A picture without SS_CENTERIMAGE takes the size of its bitmap and its frame.
            const int frame = 2 * label->frameWidth();
            label->resize(label->pixmap().size() + QSize(frame, frame));
        }
        if (TakesFocus(widget)) {
            widget->setFocusPolicy((item.style & WS_TABSTOP) != 0 ? Qt::StrongFocus
                                                                  : Qt::ClickFocus);
            if (previousFocusable != nullptr)
                QWidget::setTabOrder(previousFocusable, widget);
            previousFocusable = widget;
        }
        widget->setEnabled((item.style & WS_DISABLED) == 0);
        widget->setVisible((item.style & WS_VISIBLE) != 0);
        if (qobject_cast<QGroupBox*>(widget) != nullptr)
            groupBoxes.push_back(widget);
        list->controls.emplace_back(widget);
    }
    for (auto it = groupBoxes.rbegin(); it != groupBoxes.rend(); ++it)
        (*it)->lower();

    return *new DialogManager(dialog, tmpl, units);
}

DialogManager* ManagerOf(const QWidget* dialog) {
    if (dialog == nullptr)
        return nullptr;
    return dialog->findChild<DialogManager*>(QStringLiteral("tarvikDialogManager"),
                                             Qt::FindDirectChildrenOnly);
}

std::vector<QWidget*> DialogControls(const QWidget* dialog) {
    std::vector<QWidget*> controls;
    if (ControlList* list = ControlsOf(dialog))
        for (const QPointer<QWidget>& control : list->controls)
            if (control)
                controls.push_back(control.data());
    return controls;
}

QWidget* GetDlgItem(const QWidget* dialog, int id) {
    for (QWidget* control : DialogControls(dialog))
        if (GetDlgCtrlID(control) == id)
            return control;
    return nullptr;
}

int GetDlgCtrlID(const QWidget* control) {
    if (control == nullptr)
        return 0;
    const QVariant id = control->property(kIdProperty);
    return id.isValid() ? id.toInt() : 0;
}

UINT IsDlgButtonChecked(const QWidget* dialog, int id) {
    auto* button = GetDlgItemAs<QAbstractButton>(dialog, id);
    return button != nullptr && button->isChecked() ? 1u : 0u;
}

bool SubclassDlgItem(QWidget* dialog, int id, QWidget& control) {
    ControlList* list = ControlsOf(dialog);
    if (list == nullptr)
        return false;
    std::size_t index = 0;
    while (index < list->controls.size() && GetDlgCtrlID(list->controls[index]) != id)
        ++index;
    if (index == list->controls.size())
        return false;
    QWidget* old = list->controls[index];
    if (old == &control)
        return true; // already in place
    const DWORD style = old->property(kStyleProperty).toUInt();
    const QRect rect = old->geometry();
    const bool visible = !old->isHidden();

    control.setParent(dialog);
    control.setProperty(kIdProperty, id);
    if (control.objectName().isEmpty())
        control.setObjectName(old->objectName());
    control.setProperty(kStyleProperty, static_cast<unsigned>(style));
    control.setFocusPolicy(old->focusPolicy());
    control.setEnabled(old->isEnabled());
    control.stackUnder(old);
    QRect inner = rect;
    if ((style & WS_BORDER) != 0 && qobject_cast<QFrame*>(&control) == nullptr) {
        // The border lies around the control, which keeps the inside for itself.
        auto* frame = new QFrame(dialog);
        frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        frame->setLineWidth(1);
        frame->setGeometry(rect);
        frame->setFocusPolicy(Qt::NoFocus);
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        frame->stackUnder(&control);
        frame->setVisible(visible);
        inner = rect.adjusted(1, 1, -1, -1);
    }
    control.setGeometry(inner);
    for (std::size_t i = index; i-- > 0;) { // tab position: after the control before it
        if (list->controls[i]) {
            QWidget::setTabOrder(list->controls[i], &control);
            break;
        }
    }
    for (std::size_t i = index + 1; i < list->controls.size(); ++i) {
        if (list->controls[i]) {
            QWidget::setTabOrder(&control, list->controls[i]);
            break;
        }
    }
    control.setVisible(visible);
    list->controls[index] = &control;
    delete old;
    return true;
}

} // namespace platform::ui
