// The program's own help window: the user guide in the toolkit's rich-text browser, for when
// the desktop's browser cannot show it. Links inside the guide (its table of contents) move
// within the window; links to other sites go to the desktop. A picture wider than the text
// is shown at the text's width, as a browser shows the guide's pictures (max-width: 100%),
// and back at its own width when the window is made wide enough. Escape and Ctrl+W close it.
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
    // Fits the pictures whenever the browser has laid the guide out again.
    void FollowLayout();
    void FitPicturesToText();
    // Each picture at the width the guide gives it, or at the room the text has within
    // textWidth if that is less.
    void FitPictures(qreal textWidth);
    void FitPicturesTo(qreal textWidth);

    QTextBrowser* m_browser;
    bool m_fitting = false;
    qreal m_pendingWidth = 0;
};

} // namespace platform::ui
