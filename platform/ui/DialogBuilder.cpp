#include "platform/ui/DialogBuilder.h"

#include "platform/ui/Help.h"
#include "platform/ui/MessageBox.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <cstdint>

namespace platform::ui {

namespace {

constexpr const char* kIdProperty = "tarvikDlgCtrlId";
constexpr const char* kStyleProperty = "tarvikDlgStyle";

// The progress bar's vertical style.
constexpr DWORD kProgressVertical = 0x04u;

PopupMenuRunner g_popupRunner;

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

// A group box drawn the way the templates were laid out for: an etched frame whose top line
// runs through the middle of the title, so that the controls inside keep the spacing the
// template gives them.
class DialogGroupBox : public QGroupBox {
public:
    DialogGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QFontMetrics metrics(font());
        const QRect frame = rect().adjusted(0, metrics.height() / 2, -1, -1);
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(frame.adjusted(1, 1, 0, 0));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        if (title().isEmpty())
            return;
        const QRect text(metrics.averageCharWidth() + 2, 0, metrics.horizontalAdvance(title()) + 4,
                         metrics.height());
        p.fillRect(text, palette().window());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, title());
    }
};

QWidget* CreateButton(QWidget* parent, const DialogItemTemplate& item,
                      std::shared_ptr<std::vector<AutoRadioButton*>>& radioGroup) {
    const QString text = QString::fromStdString(item.text);
    switch (item.style & BS_TYPEMASK) {
    case BS_GROUPBOX: {
        auto* box = new DialogGroupBox(text, parent);
        // A group box only frames its neighbours: it must not hide them or take their clicks.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    case BS_AUTORADIOBUTTON: {
        auto* radio = new AutoRadioButton(text, parent);
        if (!radioGroup || (item.style & WS_GROUP) != 0)
            radioGroup = std::make_shared<std::vector<AutoRadioButton*>>();
        radioGroup->push_back(radio);
        radio->SetGroup(radioGroup);
        return radio;
    }
    default: {
        auto* button = new QPushButton(text, parent);
        button->setAutoDefault(false);
        button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        return button;
    }
    }
}

QWidget* CreateStatic(QWidget* parent, const DialogItemTemplate& item,
                      const DialogResources& resources) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    if ((item.style & SS_TYPEMASK) == SS_BITMAP) {
        if (resources.bitmap)
            label->setPixmap(resources.bitmap(item.imageId));
        label->setAlignment((item.style & SS_CENTERIMAGE) != 0 ? Qt::AlignCenter
                                                               : Qt::AlignLeft | Qt::AlignTop);
    } else {
        label->setText(QString::fromStdString(StaticDisplayText(item.text, item.style)));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    if ((item.exStyle & WS_EX_DLGMODALFRAME) != 0) {
        label->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
        label->setLineWidth(2);
    }
    return label;
}

QWidget* CreateControl(QWidget* parent, const DialogItemTemplate& item,
                       const DialogResources& resources,
                       std::shared_ptr<std::vector<AutoRadioButton*>>& radioGroup) {
    if (item.windowClass == kButtonClass)
        return CreateButton(parent, item, radioGroup);
    if ((item.style & WS_GROUP) != 0)
        radioGroup.reset(); // a new group starts, whatever the control
    if (item.windowClass == kEditClass) {
        auto* edit = new QLineEdit(QString::fromStdString(item.text), parent);
        edit->setFrame((item.style & WS_BORDER) != 0);
        return edit;
    }
    if (item.windowClass == kStaticClass)
        return CreateStatic(parent, item, resources);
    if (item.windowClass == kProgressClass) {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setOrientation((item.style & kProgressVertical) != 0 ? Qt::Vertical : Qt::Horizontal);
        bar->setFocusPolicy(Qt::NoFocus);
        return bar;
    }
    auto* unknown = new QWidget(parent); // a class we do not know: keep the place
    unknown->setFocusPolicy(Qt::NoFocus);
    return unknown;
}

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

bool TakesFocus(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr;
}

} // namespace

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return -1;
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t half = (c > 0 ? c : -c) / 2;
    bool negative = (product < 0) != (c < 0);
    std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c > 0 ? c : -c);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogUnits::DialogUnits(const QFont& font) {
    QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average over 52 letters, rounded to the nearest pixel.
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = metrics.height();
}

QRect DialogUnits::Map(int x, int y, int cx, int cy) const {
    return QRect(X(x), Y(y), X(cx), Y(cy));
}

QFont DialogFont(const DialogTemplate& tmpl) {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(tmpl.pointSize > 0 ? tmpl.pointSize : 8);
    return font;
}

SystemMenu::SystemMenu() {
    m_items.push_back({MF_STRING, SC_CLOSE, "&Close\tAlt+F4"});
}

void SystemMenu::AppendMenu(UINT nFlags, UINT nIDNewItem, const std::string& text) {
    m_items.push_back({nFlags, (nFlags & MF_SEPARATOR) != 0 ? 0u : nIDNewItem, text});
}

std::unique_ptr<QMenu> SystemMenu::CreateMenu(QWidget* parent) const {
    auto menu = std::make_unique<QMenu>(parent);
    for (const Item& item : m_items) {
        if ((item.flags & MF_SEPARATOR) != 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setData(item.id);
    }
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

AutoRadioButton::AutoRadioButton(const QString& text, QWidget* parent)
    : QRadioButton(text, parent) {
    setAutoExclusive(false); // grouping follows the template, not the parent
}

std::vector<AutoRadioButton*> AutoRadioButton::Group() const {
    if (!m_group)
        return {const_cast<AutoRadioButton*>(this)};
    return *m_group;
}

void AutoRadioButton::nextCheckState() {
    setChecked(true);
    for (AutoRadioButton* other : Group())
        if (other != this)
            other->setChecked(false);
}

void AutoRadioButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        step = 1;
        break;
    default:
        QRadioButton::keyPressEvent(event);
        return;
    }
    const std::vector<AutoRadioButton*> group = Group();
    const int count = static_cast<int>(group.size());
    int index = 0;
    while (index < count && group[static_cast<std::size_t>(index)] != this)
        ++index;
    for (int n = 1; n < count; ++n) {
        AutoRadioButton* next =
            group[static_cast<std::size_t>(((index + step * n) % count + count) % count)];
        if (next->isEnabled() && next->isVisibleTo(window())) {
            next->setFocus(Qt::TabFocusReason);
            next->click();
            break;
        }
    }
    event->accept();
}

std::string StaticDisplayText(const std::string& text, DWORD style) {
    if ((style & SS_NOPREFIX) != 0)
        return text;
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                shown += '&';
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

} // namespace platform::ui
