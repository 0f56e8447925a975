#include "platform/ui/Help.h"

#include "platform/ui/HelpWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace platform::ui {

namespace {
ApplicationCommandHandler g_commandHandler;
UrlOpener g_urlOpener;
std::vector<std::string> g_guideFolders;
QPointer<UserGuideWindow> g_helpWindow;

// The desktop's own launcher. QDesktopServices would start it too, but does not tell when
// it then fails (no browser configured, a file type with no application): its exit status
// does. The process is not owned by anything, so that a browser it waits for is not killed
// when the program ends first.
bool LaunchXdgOpen(const QUrl& url, std::function<void()> failed) {
    auto* process = new QProcess;
    auto reportOnce = std::make_shared<bool>(false);
    auto fail = [failed, reportOnce] {
        if (*reportOnce)
            return;
        *reportOnce = true;
        failed();
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, fail](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             fail();
                             process->deleteLater();
                         }
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, fail](int exitCode, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || exitCode != 0)
                             fail();
                         process->deleteLater();
                     });
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral("xdg-open"), {url.toString()});
    return true;
}
} // namespace

void SetApplicationCommandHandler(ApplicationCommandHandler handler) {
    g_commandHandler = std::move(handler);
}

bool SendApplicationCommand(UINT nID) {
    return g_commandHandler && g_commandHandler(nID);
}

void SendHelpOnF1(QWidget& window) {
    // Watches the whole application but acts only on keys for this window: the toolkit's
    // dialogs have controls that take F1 before it could come up to the window.
    class HelpKey final : public QObject {
    public:
        explicit HelpKey(QWidget& window) : QObject(&window), m_window(window) {
            qApp->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            const auto* widget = qobject_cast<QWidget*>(watched);
            if (key->key() != Qt::Key_F1 ||
                (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || widget == nullptr ||
                widget->window() != &m_window)
                return false;
            SendApplicationCommand(ID_HELP);
            return true;
        }

    private:
        QWidget& m_window;
    };
    new HelpKey(window);
}

void InstallUrlOpener(UrlOpener opener) {
    g_urlOpener = std::move(opener);
}

std::vector<std::string> UserGuideFolders() {
    if (!g_guideFolders.empty())
        return g_guideFolders;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (exeDir.isEmpty())
        return {};
    return {exeDir.toStdString(),
            QDir::cleanPath(exeDir + QStringLiteral("/../" TARVIK_INSTALL_DOCDIR)).toStdString()};
}

void OverrideUserGuideFolders(std::vector<std::string> folders) {
    g_guideFolders = std::move(folders);
}

std::string UserGuidePath() {
    for (const std::string& folder : UserGuideFolders()) {
        const QFileInfo info(QString::fromStdString(folder) + QStringLiteral("/user-guide.html"));
        if (info.isFile())
            return QDir::cleanPath(info.absoluteFilePath()).toStdString();
    }
    return {};
}

void OpenUserGuide() {
    const std::string path = UserGuidePath();
    if (path.empty()) {
        ShowHelpWindow(); // the built-in copy
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    // A failure reported later arrives through the event loop, when the command that asked
    // for help may be long over; the help window opens then.
    auto failed = [] { ShowHelpWindow(); };
    const bool started = g_urlOpener ? g_urlOpener(url, failed) : LaunchXdgOpen(url, failed);
    if (!started)
        ShowHelpWindow();
}

void ShowHelpWindow() {
    if (!g_helpWindow)
        g_helpWindow = new UserGuideWindow(UserGuidePath());
    g_helpWindow->ShowAbove(QApplication::activeModalWidget());
}

QWidget* HelpWindow() {
    return g_helpWindow.data();
}

} // namespace platform::ui
