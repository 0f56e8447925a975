// Drives the program's modal dialogs in widget tests. Every modal run of the program goes
// through platform::ui::RunModal; while a ModalDriver lives, each run is recorded and the
// next scripted action runs inside the dialog's real modal loop (clicks, keys). A dialog
// the action leaves open is closed, so no test can wait on a modal loop.
//
// Outside a ModalDriver, the safety net of this test program answers every modal dialog
// with OK at once, refuses popup menus and opens no browser.
#pragma once

#include <QPoint>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QUrl;

namespace tarvik::test {

// The visible texts of a dialog's labels and buttons, in their order.
std::vector<std::string> DialogTexts(const QDialog& dialog);

class ModalDriver {
public:
    struct Shown {
        std::string title;
        std::vector<std::string> texts;
        bool mainWindowVisible; // was the application's main window on screen?
        int result;
    };
    using Action = std::function<void(QDialog& dialog)>;

    ModalDriver();
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    // The action for the next modal dialog (then the one after, ...). With no action left,
    // a dialog is answered with a click on its OK button.
    void Then(Action action);
    const std::vector<Shown>& ShownDialogs() const { return m_shown; }
    std::vector<std::string> Titles() const;
    // Dialogs that the scripted action left open and the driver had to close.
    int LeftOpen() const { return m_leftOpen; }

    // Common actions.
    static Action ClickOk();
    static Action PressKey(int key);
    static Action CloseBox();

private:
    int Run(QDialog& dialog);

    std::deque<Action> m_actions;
    std::vector<Shown> m_shown;
    int m_leftOpen = 0;
};

// Chooses popup-menu entries: records each menu's entries, then picks the entry with the
// given text (or none).
class PopupChooser {
public:
    explicit PopupChooser(std::string choose = {});
    ~PopupChooser();
    PopupChooser(const PopupChooser&) = delete;
    PopupChooser& operator=(const PopupChooser&) = delete;

    // Entries of the menus shown so far, a separator as "-".
    const std::vector<std::vector<std::string>>& Menus() const { return m_menus; }

private:
    std::string m_choose;
    std::vector<std::vector<std::string>> m_menus;
};

// Records the URLs the program asks the desktop to open, and opens none.
class UrlRecorder {
public:
    UrlRecorder();
    ~UrlRecorder();
    UrlRecorder(const UrlRecorder&) = delete;
    UrlRecorder& operator=(const UrlRecorder&) = delete;
    const std::vector<std::string>& Urls() const { return m_urls; }

private:
    std::vector<std::string> m_urls;
};

// Puts the safety net back (used by the classes above when they go).
void InstallSafetyNet();

} // namespace tarvik::test
