#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QString>

#include <atomic>

namespace platform::ui {

namespace {

class QtPresenter final : public MessageBoxPresenter {
public:
    int Show(QWidget* owner, const std::string& title, const std::string& text,
             UINT type) override {
        QMessageBox box(owner);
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
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
        }
        if ((type & MB_SYSTEMMODAL) != 0)
            box.setWindowModality(Qt::ApplicationModal);
        box.exec();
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
