// The file dialogs, to open and to save: every file choice of the program goes through one
// presenter. Tests replace it with a scripted one that answers without showing anything.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform::ui {

class FileDialogPresenter {
public:
    virtual ~FileDialogPresenter() = default;
    // Asks for a file to open, modally over owner (may be null). filter holds the name
    // filters in the toolkit's form, separated by ";;" ("Hex File (*.rom);;All files (*)");
    // the first one is selected. The chosen file's absolute path, or nothing
    // when the user cancelled. The file need not exist: opening it reports why it cannot be.
    virtual std::optional<std::string> ChooseFileToOpen(QWidget* owner,
                                                        const std::string& filter) = 0;
    // Asks for a file to write, with the same filters. A name typed without an extension
    // gets the selected filter's first one; an existing file is replaced only once the user
    // has agreed. The chosen file's absolute path, or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseFileToSave(QWidget* owner,
                                                        const std::string& filter) = 0;
};

// The presenter in use: the real file dialog unless a test installed another.
FileDialogPresenter& CurrentFileDialogPresenter();
// Installs a presenter; nullptr goes back to the real one.
void InstallFileDialogPresenter(FileDialogPresenter* presenter);

// Answers each request with the next scripted answer (a path, or a cancel) and records the
// request; with no answer left it cancels.
class ScriptedFileDialogPresenter final : public FileDialogPresenter {
public:
    struct Request {
        QWidget* owner;
        std::string filter;
        bool save; // a save dialog, not an open one
    };

    ScriptedFileDialogPresenter() { InstallFileDialogPresenter(this); }
    ~ScriptedFileDialogPresenter() override { InstallFileDialogPresenter(nullptr); }
    ScriptedFileDialogPresenter(const ScriptedFileDialogPresenter&) = delete;
    ScriptedFileDialogPresenter& operator=(const ScriptedFileDialogPresenter&) = delete;

    // The next request is answered with this path.
    void Choose(std::string path) { m_answers.emplace_back(std::move(path)); }
    // The next request is cancelled.
    void Cancel() { m_answers.emplace_back(std::nullopt); }

    std::optional<std::string> ChooseFileToOpen(QWidget* owner, const std::string& filter) override;
    std::optional<std::string> ChooseFileToSave(QWidget* owner, const std::string& filter) override;

    const std::vector<Request>& Requests() const { return m_requests; }

private:
    std::optional<std::string> Answer(QWidget* owner, const std::string& filter, bool save);

    std::deque<std::optional<std::string>> m_answers;
    std::vector<Request> m_requests;
};

} // namespace platform::ui

// Shows the file-open dialog over owner with its name filters; the chosen path, or nothing.
std::optional<std::string> GetOpenFileName(QWidget* owner, const std::string& filter);
// Shows the file-save dialog over owner with its name filters; the chosen path, or nothing.
std::optional<std::string> GetSaveFileName(QWidget* owner, const std::string& filter);
