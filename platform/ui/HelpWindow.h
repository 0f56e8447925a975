// The program's own help window: the user guide in the toolkit's rich-text browser, for when
// the desktop's browser cannot show it. Links inside the guide (its table of contents) move
// within the window; links to other sites go to the desktop.
#pragma once

#include <QWidget>

#include <string>

class QTextBrowser;

namespace platform::ui {

class UserGuideWindow : public QWidget {
    Q_OBJECT

public:
    // Shows the guide at path; with an empty path, the copy built into the program.
    explicit UserGuideWindow(const std::string& path);

    QTextBrowser& Browser() const { return *m_browser; }
    // Shows the window in front. While a modal dialog runs, every other window takes no
    // input; the help window is then made a window of that dialog (which leaves it usable)
    // until the dialog is done, and a window of its own again afterwards.
    void ShowAbove(QWidget* modal);

private:
    void BecomeIndependent();

    QTextBrowser* m_browser;
};

} // namespace platform::ui
