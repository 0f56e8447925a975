#include "platform/ui/Help.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace platform::ui {

namespace {
ApplicationCommandHandler g_commandHandler;
UrlOpener g_urlOpener;
} // namespace

void SetApplicationCommandHandler(ApplicationCommandHandler handler) {
    g_commandHandler = std::move(handler);
}

bool SendApplicationCommand(UINT nID) {
    return g_commandHandler && g_commandHandler(nID);
}

void InstallUrlOpener(UrlOpener opener) {
    g_urlOpener = std::move(opener);
}

std::string UserGuidePath() {
    QStringList candidates;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (!exeDir.isEmpty())
        candidates << exeDir + QStringLiteral("/../" TARVIK_INSTALL_DOCDIR "/user-guide.html");
    candidates << QStringLiteral(TARVIK_SOURCE_DIR "/docs/user-guide.html");
    for (const QString& candidate : candidates) {
        QFileInfo info(candidate);
        if (info.isFile())
            return QDir::cleanPath(info.absoluteFilePath()).toStdString();
    }
    return {};
}

bool OpenUserGuide() {
    const std::string path = UserGuidePath();
    if (path.empty()) {
        AfxMessageBox(MainWindow(), "The user guide (user-guide.html) was not found.");
        return false;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
    const bool opened = g_urlOpener ? g_urlOpener(url) : QDesktopServices::openUrl(url);
    if (!opened)
        AfxMessageBox(MainWindow(), "No browser could open the user guide " + path + ".");
    return opened;
}

} // namespace platform::ui
