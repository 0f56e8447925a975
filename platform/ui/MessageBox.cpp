#include "platform/ui/MessageBox.h"

#include "platform/ui/Help.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QString>

#include <atomic>

namespace platform::ui {

namespace {

// A box with no owner (the start-up failure, before any window exists) is centred on the
// screen. The toolkit places a dialog before the box has measured its text, so the box is
// placed again once it has its size.
class ScreenCentredMessageBox final : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (parentWidget() != nullptr || screen() == nullptr)
            return;
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
};

class QtPresenter final : public MessageBoxPresenter {
public:
    int Show(QWidget* owner, const std::string& title, const std::string& text,
             UINT type) override {
        ScreenCentredMessageBox box(owner);
        SendHelpOnF1(box);
        box.setWindowTitle(QString::fromStdString(title));
        box.setText(QString::fromStdString(text));
        box.setStandardButtons(QMessageBox::Ok);
        switch (type & 0xF0u) {
        case MB_ICONSTOP:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        if ((type & MB_SYSTEMMODAL) != 0)
            box.setWindowModality(Qt::ApplicationModal);
        RunModal(box);
        return IDOK;
    }
};

QtPresenter g_qtPresenter;
std::atomic<MessageBoxPresenter*> g_presenter{&g_qtPresenter};

} // namespace

MessageBoxPresenter& CurrentPresenter() {
    return *g_presenter.load();
}

void InstallPresenter(MessageBoxPresenter* presenter) {
    g_presenter.store(presenter != nullptr ? presenter : &g_qtPresenter);
}

std::string ApplicationName() {
    QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        return "tarvik";
    return QFileInfo(path).completeBaseName().toStdString();
}

int RecordingPresenter::Show(QWidget*, const std::string& title, const std::string& text,
                             UINT type) {
    m_boxes.push_back({title, text, type});
    if (m_onShow)
        m_onShow(m_boxes.back());
    return IDOK;
}

std::vector<std::string> RecordingPresenter::Texts() const {
    std::vector<std::string> texts;
    for (const Box& box : m_boxes)
        texts.push_back(box.text);
    return texts;
}

} // namespace platform::ui

int AfxMessageBox(QWidget* owner, const std::string& text, UINT type) {
    return platform::ui::CurrentPresenter().Show(owner, platform::ui::ApplicationName(), text,
                                                 type);
}
