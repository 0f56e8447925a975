#include "platform/ui/BusyWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform::ui {

namespace {

// Everything a user can give a window. Hover and focus changes are not input in this sense:
// they change no state of the program.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

BusyWindow::BusyWindow(QWidget& window, std::function<void()> onStop)
    : m_window(&window), m_onStop(std::move(onStop)),
      m_hadCursor(window.testAttribute(Qt::WA_SetCursor)) {
    // Installed last, so it sees every event before the window's own filters do.
    qApp->installEventFilter(this);
    if (!m_hadCursor)
        window.setCursor(Qt::BusyCursor);
}

BusyWindow::~BusyWindow() {
    qApp->removeEventFilter(this);
    if (m_window && !m_hadCursor)
        m_window->unsetCursor();
}

void BusyWindow::KeepAlive() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool BusyWindow::Targets(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget != nullptr && m_window && widget->window() == m_window.data();
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event) {
    if (!Targets(watched))
        return false;
    const QEvent::Type type = event->type();
    if (type == QEvent::Close) {
        event->ignore(); // the window stays until its owner ends it
        if (m_onStop)
            m_onStop();
        return true;
    }
    if (type == QEvent::ShortcutOverride) {
        // Accepting it claims the key for the widget, so no shortcut fires; the key press
        // that follows is dropped below.
        event->accept();
        return true;
    }
    if (!IsUserInput(type))
        return false;
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && m_onStop)
            m_onStop();
    }
    event->accept();
    return true;
}

} // namespace platform::ui
