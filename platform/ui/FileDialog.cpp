#include "platform/ui/FileDialog.h"

#include "platform/ui/Help.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <atomic>

namespace platform::ui {

namespace {

class QtFileDialogPresenter final : public FileDialogPresenter {
public:
    std::optional<std::string> ChooseFileToOpen(QWidget* owner,
                                                const std::string& filter) override {
        QFileDialog dialog(owner);
        // The toolkit's own dialog, not the desktop's: only in that one does F1 reach the
        // program.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        SendHelpOnF1(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name may be typed, also one that does not exist; the caller's open then tells
        // the user what is wrong with it, with the full path.
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(QString::fromStdString(filter).split(QStringLiteral(";;")));
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        const QStringList files = dialog.selectedFiles();
        if (files.isEmpty())
            return std::nullopt;
        return QFile::encodeName(QFileInfo(files.first()).absoluteFilePath()).toStdString();
    }
};

QtFileDialogPresenter g_qtPresenter;
std::atomic<FileDialogPresenter*> g_presenter{&g_qtPresenter};

} // namespace

FileDialogPresenter& CurrentFileDialogPresenter() {
    return *g_presenter.load();
}

void InstallFileDialogPresenter(FileDialogPresenter* presenter) {
    g_presenter.store(presenter != nullptr ? presenter : &g_qtPresenter);
}

std::optional<std::string>
ScriptedFileDialogPresenter::ChooseFileToOpen(QWidget* owner, const std::string& filter) {
    m_requests.push_back({owner, filter});
    if (m_answers.empty())
        return std::nullopt;
    std::optional<std::string> answer = std::move(m_answers.front());
    m_answers.pop_front();
    return answer;
}

} // namespace platform::ui

std::optional<std::string> GetOpenFileName(QWidget* owner, const std::string& filter) {
    return platform::ui::CurrentFileDialogPresenter().ChooseFileToOpen(owner, filter);
}
