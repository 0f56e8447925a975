#include "platform/StopSignals.h"

namespace platform {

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

} // namespace platform
