#include "platform/StopSignals.h"

namespace platform {

namespace {
volatile std::sig_atomic_t g_noted = 0;

extern "C" void IgnoreSignal(int) {}

} // namespace

void NoteStopSignal(int signal) noexcept {
    g_noted = signal;
}

int StopSignalNoted() noexcept {
    return g_noted;
}

bool CatchUnlessIgnored(int signal, const struct sigaction& action, struct sigaction* previous) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0)
        return false;
    if (previous != nullptr)
        *previous = current;
    if (current.sa_handler == SIG_IGN)
        return false;
    return ::sigaction(signal, &action, nullptr) == 0;
}

void SurviveClosedPipes() {
    struct sigaction action {};
    action.sa_handler = IgnoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    CatchUnlessIgnored(SIGPIPE, action);
}

} // namespace platform
