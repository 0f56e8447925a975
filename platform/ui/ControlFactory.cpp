#include "platform/ui/ControlFactory.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>

namespace platform::ui {

namespace {

// The progress bar's vertical style.
constexpr DWORD kProgressVertical = 0x04u;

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

} // namespace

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
