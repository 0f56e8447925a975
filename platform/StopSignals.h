// The signals that ask a program to stop: SIGINT (Ctrl+C), SIGTERM (kill, a stopped make)
// and SIGHUP (a closed terminal). Each program ends on them in its own way, but all take
// them the same way: a signal that was ignored when the program started (nohup, a job a
// script started in the background) stays ignored, as the shell meant it.
#pragma once

#include <array>
#include <csignal>

namespace platform {

inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// Installs action for signal unless the signal is ignored; previous (if given) receives the
// disposition there was, for putting it back. True when action was installed.
bool CatchUnlessIgnored(int signal, const struct sigaction& action,
                        struct sigaction* previous = nullptr);

// Every program's handler of a stop signal notes it here (safe inside a signal handler),
// so that a wait anywhere in the program, such as one for a slow reader of a trace, can
// end when the user asks the program to stop. The signal noted last, 0 for none.
void NoteStopSignal(int signal) noexcept;
int StopSignalNoted() noexcept;

} // namespace platform
