#include "platform/ui/QuitOnSignals.h"

#include "platform/StopSignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform::ui {

namespace {

int g_pipe[2] = {-1, -1};
struct sigaction g_previous[platform::kStopSignals.size()];

void Handler(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    platform::NoteStopSignal(signal); // ends a wait that holds the thread, such as a trace's
    (void)!::write(g_pipe[1], &number, 1);
    errno = saved;
}

} // namespace

QuitOnSignals::QuitOnSignals() {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { OnSignal(); });
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < platform::kStopSignals.size(); ++i)
        platform::CatchUnlessIgnored(platform::kStopSignals[i], action, &g_previous[i]);
}

QuitOnSignals::~QuitOnSignals() {
    if (m_notifier == nullptr)
        return;
    for (std::size_t i = 0; i < platform::kStopSignals.size(); ++i)
        ::sigaction(platform::kStopSignals[i], &g_previous[i], nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void QuitOnSignals::OnSignal() {
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1)
        m_received = number;
    CloseDialogs();
    if (m_closer == nullptr) {
        m_closer = new QTimer(this);
        connect(m_closer, &QTimer::timeout, this, [] { CloseDialogs(); });
        m_closer->start(20);
    }
}

void QuitOnSignals::CloseDialogs() {
    // The modal loops end from the innermost outwards, as if the user closed each box and
    // then the main window.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (dialog == nullptr || !dialog->isVisible())
            break;
        dialog->reject();
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    }
}

} // namespace platform::ui
