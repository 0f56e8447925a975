// F1's user guide: the desktop's browser through xdg-open, and the program's own help window
// when the browser cannot be had (a launcher that fails or is missing, a guide file that is
// not there), with the guide's links working inside it.
#include "platform/ui/Help.h"
#include "platform/ui/HelpWindow.h"
#include "platform/ui/MessageBox.h"
#include "tests/app/ModalDriver.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextLayout>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using tarvik::test::ModalDriver;

// A PATH whose only xdg-open is a script that records its argument and ends with a given
// status (or no xdg-open at all); the real launcher is in use while it lives.
class FakeDesktop {
public:
    explicit FakeDesktop(std::optional<int> exitStatus) {
        m_oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        if (exitStatus) {
            const QString script = m_dir.filePath("xdg-open");
            QFile file(script);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\nexit %2\n")
                           .arg(m_dir.filePath("opened"))
                           .arg(*exitStatus)
                           .toUtf8());
            file.close();
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // /bin for the script's shell; the script's folder first.
        ::setenv("PATH", (m_dir.path().toStdString() + ":/bin:/usr/bin").c_str(), 1);
        if (!exitStatus)
            ::setenv("PATH", m_dir.path().toStdString().c_str(), 1);
        platform::ui::InstallUrlOpener({});
    }
    ~FakeDesktop() {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        tarvik::test::InstallSafetyNet();
    }
    // What the script was asked to open, once it has run.
    std::string Opened() const {
        QFile file(m_dir.filePath("opened"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    bool Ran() const { return QFile::exists(m_dir.filePath("opened")); }

private:
    QTemporaryDir m_dir;
    std::string m_oldPath;
};

class HelpTest : public ::testing::Test {
protected:
    void TearDown() override {
        platform::ui::OverrideUserGuideFolders({});
        if (QWidget* help = platform::ui::HelpWindow())
            delete help;
    }
    static platform::ui::UserGuideWindow* Help() {
        return qobject_cast<platform::ui::UserGuideWindow*>(platform::ui::HelpWindow());
    }
};

TEST_F(HelpTest, TheGuideIsFoundBesideTheProgramAndNowhereElse) {
    const std::string beside = QApplication::applicationDirPath().toStdString();
    EXPECT_EQ(platform::ui::UserGuidePath(), beside + "/user-guide.html");
    const std::vector<std::string> folders = platform::ui::UserGuideFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(
        folders[1],
        QDir::cleanPath(QString::fromStdString(beside) + "/../share/doc/tarvik").toStdString());

    QTemporaryDir installed;
    QDir(installed.path()).mkpath("share/doc/tarvik");
    QFile::copy(QString::fromStdString(platform::ui::UserGuidePath()),
                installed.filePath("share/doc/tarvik/user-guide.html"));
    platform::ui::OverrideUserGuideFolders({installed.filePath("bin").toStdString(),
                                            installed.filePath("share/doc/tarvik").toStdString()});
    EXPECT_EQ(platform::ui::UserGuidePath(),
              installed.filePath("share/doc/tarvik/user-guide.html").toStdString());
    platform::ui::OverrideUserGuideFolders({installed.filePath("bin").toStdString()});
    EXPECT_EQ(platform::ui::UserGuidePath(), "") << "no other place is searched";
}

TEST_F(HelpTest, TheBrowserOpensTheGuideAndNoHelpWindowAppears) {
    FakeDesktop desktop(0);
    platform::ui::OpenUserGuide();
    EXPECT_TRUE(QTest::qWaitFor([&] { return desktop.Ran(); }, 5000));
    QTest::qWait(100); // the launcher's exit reaches the program
    EXPECT_EQ(desktop.Opened(), "file://" + platform::ui::UserGuidePath());
    EXPECT_EQ(Help(), nullptr);
}

TEST_F(HelpTest, AFailingOrMissingLauncherOpensTheHelpWindowInstead) {
    for (const std::optional<int> status : {std::optional<int>(3), std::optional<int>()}) {
        SCOPED_TRACE(status ? "xdg-open ends with 3" : "no xdg-open");
        FakeDesktop desktop(status);
        platform::ui::OpenUserGuide();
        ASSERT_TRUE(QTest::qWaitFor([] { return Help() != nullptr; }, 5000));
        EXPECT_TRUE(Help()->isVisible());
        EXPECT_EQ(Help()->windowTitle(), "Tarvik user guide");
        EXPECT_EQ(Help()->Browser().source(),
                  QUrl::fromLocalFile(QString::fromStdString(platform::ui::UserGuidePath())));
        EXPECT_EQ(desktop.Ran(), status.has_value());
        delete Help();
    }
}

TEST_F(HelpTest, WithoutTheGuideFileTheHelpWindowShowsTheBuiltInCopy) {
    tarvik::test::UrlRecorder browser;
    QTemporaryDir empty;
    platform::ui::OverrideUserGuideFolders({empty.path().toStdString()});
    platform::ui::OpenUserGuide();
    EXPECT_TRUE(browser.Urls().empty()) << "there is no file to show the browser";
    ASSERT_NE(Help(), nullptr);
    EXPECT_EQ(Help()->windowTitle(), "Tarvik user guide");
    EXPECT_NE(Help()->Browser().toPlainText().indexOf("Contents"), -1);
}

// The help window closes from the keyboard as other windows do, with the guide's text
// focused or not.
TEST_F(HelpTest, EscapeAndCtrlWCloseTheHelpWindow) {
    const QKeySequence keys[] = {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (const QKeySequence& key : keys) {
        SCOPED_TRACE(key.toString().toStdString());
        platform::ui::ShowHelpWindow();
        QPointer<platform::ui::UserGuideWindow> help = Help();
        ASSERT_NE(help, nullptr);
        help->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(help));
        help->Browser().setFocus();
        QTest::keySequence(&help->Browser(), key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return help.isNull(); }, 5000))
            << "the help window is still open";
    }
}

// Every link of the guide to a place in it has that place; clicking the table of contents'
// last entry moves the view there.
TEST_F(HelpTest, TheGuidesLinksWorkInTheHelpWindow) {
    platform::ui::ShowHelpWindow();
    ASSERT_NE(Help(), nullptr);
    QTextBrowser& browser = Help()->Browser();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Help()));
    std::set<QString> anchors;
    std::vector<std::pair<QString, int>> links; // target, position in the document
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
        for (const QString& name :
             block.blockFormat().property(QTextFormat::AnchorName).toStringList())
            anchors.insert(name);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            for (const QString& name : format.anchorNames())
                anchors.insert(name);
            if (format.isAnchor() && format.anchorHref().startsWith('#'))
                links.emplace_back(format.anchorHref().mid(1), it.fragment().position());
        }
    }
    ASSERT_GT(links.size(), 20u);
    for (const auto& [target, position] : links)
        EXPECT_TRUE(anchors.count(target) == 1) << "no place \"" << target.toStdString() << "\"";

    // The contents' entries come first; the last of them is the guide's last chapter.
    const auto last = std::find_if(links.begin(), links.end(),
                                   [](const auto& link) { return link.first == "speed"; });
    ASSERT_NE(last, links.end());
    QTextCursor cursor(browser.document());
    cursor.setPosition(last->second + 1);
    browser.verticalScrollBar()->setValue(0);
    const QPoint at = browser.cursorRect(cursor).center();
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_GT(browser.verticalScrollBar()->value(), 0) << "the click did not move the view";
    EXPECT_EQ(browser.source().fragment(), "speed");
}

struct ShownPicture {
    qreal width; // as shown
    qreal room;  // the width of the text around it
};

std::vector<ShownPicture> Pictures(QTextBrowser& browser) {
    QCoreApplication::processEvents();
    browser.document()->documentLayout()->documentSize();
    std::vector<ShownPicture> pictures;
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QTextImageFormat image = format.toImageFormat();
            // The guide's margins are the same on both sides.
            const QTextLayout* layout = block.layout();
            const qreal left = layout->position().x() + layout->lineAt(0).x();
            pictures.push_back({image.width(), browser.viewport()->width() - 2 * left});
        }
    }
    return pictures;
}

// The guide's picture of the lines is 960 pixels wide, wider than the help window: it is
// shown at the text's width, so nothing needs scrolling sideways, and back at its own width
// once the window is wide enough.
TEST_F(HelpTest, PicturesFitTheHelpWindowsWidth) {
    platform::ui::ShowHelpWindow();
    ASSERT_NE(Help(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Help()));
    QTextBrowser& browser = Help()->Browser();
    struct Case {
        int windowWidth;
        bool fitsAsItIs;
    };
    for (const Case c : {Case{760, false}, Case{1400, true}, Case{500, false}, Case{760, false}}) {
        SCOPED_TRACE(c.windowWidth);
        Help()->resize(c.windowWidth, 640);
        const std::vector<ShownPicture> pictures = Pictures(browser);
        ASSERT_EQ(pictures.size(), 1u);
        const ShownPicture& picture = pictures[0];
        ASSERT_GT(picture.room, 100);
        if (c.fitsAsItIs) {
            EXPECT_EQ(picture.width, 960);
        } else {
            EXPECT_EQ(picture.width, picture.room);
            EXPECT_LT(picture.width, 960);
        }
    }
    Help()->resize(760, 640);
    Pictures(browser);
    EXPECT_EQ(browser.horizontalScrollBar()->maximum(), 0) << "nothing to scroll sideways";
}

// F1 in a message box: the help window opens usable although the box is modal, and stays
// open once the box is gone.
TEST_F(HelpTest, HelpFromAModalBoxIsUsableAndOutlivesTheBox) {
    FakeDesktop desktop(1);
    platform::ui::SetApplicationCommandHandler([](UINT id) {
        if (id == ID_HELP)
            platform::ui::OpenUserGuide();
        return id == ID_HELP;
    });
    ModalDriver modal;
    bool usable = false;
    modal.Then([&](QDialog& box) {
        QTest::keyClick(box.focusWidget() != nullptr ? box.focusWidget() : &box, Qt::Key_F1);
        usable = QTest::qWaitFor([] { return Help() != nullptr && Help()->isVisible(); }, 5000) &&
                 Help()->window()->windowHandle() != nullptr &&
                 Help()->windowHandle()->transientParent() == box.windowHandle() &&
                 QApplication::activeModalWidget() == &box;
        box.done(0);
    });
    AfxMessageBox(nullptr, "Verify Error");
    platform::ui::SetApplicationCommandHandler({});
    EXPECT_TRUE(usable) << "the help window would be blocked by the box";
    ASSERT_NE(Help(), nullptr) << "the help window went with the box";
    EXPECT_TRUE(Help()->isVisible());
    EXPECT_EQ(Help()->parentWidget(), nullptr);
}

} // namespace
