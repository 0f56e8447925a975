#include "platform/ui/FileDialog.h"

#include "platform/ui/Help.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>

namespace platform::ui {

namespace {

// "rom" for "Hex File (*.rom)", "hex" for "Intel HEX (*.hex *.ihx)", nothing for
// "All files (*)".
QString FirstExtension(const QString& nameFilter) {
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )*]+)"));
    const QRegularExpressionMatch match = pattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

class QtFileDialogPresenter final : public FileDialogPresenter {
public:
    std::optional<std::string> ChooseFileToOpen(QWidget* owner,
                                                const std::string& filter) override {
        QFileDialog dialog(owner);
        Prepare(dialog, filter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name may be typed, also one that does not exist; the caller's open then tells
        // the user what is wrong with it, with the full path.
        dialog.setFileMode(QFileDialog::AnyFile);
        return Run(dialog);
    }

    std::optional<std::string> ChooseFileToSave(QWidget* owner,
                                                const std::string& filter) override {
        QFileDialog dialog(owner);
        Prepare(dialog, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog asks before it lets an existing file be chosen.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        dialog.setDefaultSuffix(FirstExtension(dialog.selectedNameFilter()));
        QObject::connect(
            &dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog](const QString& chosen) { dialog.setDefaultSuffix(FirstExtension(chosen)); });
        return Run(dialog);
    }

private:
    static void Prepare(QFileDialog& dialog, const std::string& filter) {
        // The toolkit's own dialog, not the desktop's: only in that one does F1 reach the
        // program.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        SendHelpOnF1(dialog);
        dialog.setNameFilters(QString::fromStdString(filter).split(QStringLiteral(";;")));
    }

    static std::optional<std::string> Run(QFileDialog& dialog) {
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
    return Answer(owner, filter, false);
}

std::optional<std::string>
ScriptedFileDialogPresenter::ChooseFileToSave(QWidget* owner, const std::string& filter) {
    return Answer(owner, filter, true);
}

std::optional<std::string>
ScriptedFileDialogPresenter::Answer(QWidget* owner, const std::string& filter, bool save) {
    m_requests.push_back({owner, filter, save});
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

std::optional<std::string> GetSaveFileName(QWidget* owner, const std::string& filter) {
    return platform::ui::CurrentFileDialogPresenter().ChooseFileToSave(owner, filter);
}
