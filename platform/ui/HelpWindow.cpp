#include "platform/ui/HelpWindow.h"

#include <QDialog>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace platform::ui {

UserGuideWindow::UserGuideWindow(const std::string& path)
    : QWidget(nullptr, Qt::Window), m_browser(new QTextBrowser(this)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("tarvikHelpWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    m_browser->setOpenExternalLinks(true);
    m_browser->setSource(path.empty() ? QUrl(QStringLiteral("qrc:/docs/user-guide.html"))
                                      : QUrl::fromLocalFile(QString::fromStdString(path)));
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Tarvik user guide") : title);
    resize(760, 640);
}

void UserGuideWindow::ShowAbove(QWidget* modal) {
    if (modal != nullptr && modal != this && modal != parentWidget()) {
        const QRect place = geometry();
        const bool wasVisible = isVisible();
        setParent(modal, Qt::Window);
        if (wasVisible)
            setGeometry(place);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            connect(dialog, &QDialog::finished, this, &UserGuideWindow::BecomeIndependent,
                    Qt::UniqueConnection);
    } else if (modal == nullptr && parentWidget() != nullptr) {
        BecomeIndependent();
    }
    if (!isVisible() && !testAttribute(Qt::WA_Moved)) {
        // The first time: in the middle of the screen, where the program's windows are.
        QRect frame = frameGeometry();
        frame.moveCenter(screen()->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
    raise();
    activateWindow();
}

void UserGuideWindow::BecomeIndependent() {
    if (parentWidget() == nullptr)
        return;
    disconnect(parentWidget(), nullptr, this, nullptr);
    const QRect place = geometry();
    setParent(nullptr, Qt::Window);
    setGeometry(place);
    show();
}

} // namespace platform::ui
