// The signals that ask a program to stop: SIGINT (Ctrl+C), SIGTERM (kill, a stopped make)
// and SIGHUP (a closed terminal). Each program ends on them in its own way, but all take
// them the same way: a signal that was ignored when the program started (nohup, a job a
// script started in the background) stays ignored, as the shell meant it.
//
// SIGPIPE (the reader of the program's output went away: `tarvik-cli write x.rom | head -1`)
// would end a program at once by default, in the middle of a write, with the chip neither
// released nor saved. tarvik-cli takes it as one more stop signal; the window, whose output
// is only diagnostics, and tarvik-transfer, whose lines only report what it did, go on
// without the lines.
#pragma once

#include <array>
#include <csignal>

namespace platform {

inline constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};
// The stop signals and SIGPIPE, for the programs that stop on a closed output as well.
inline constexpr std::array<int, 4> kStopSignalsAndClosedPipe = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// Installs action for signal unless the signal is ignored; previous (if given) receives the
// disposition there was, for putting it back. True when action was installed.
bool CatchUnlessIgnored(int signal, const struct sigaction& action,
                        struct sigaction* previous = nullptr);

// Every program's handler of a stop signal notes it here (safe inside a signal handler),
// so that a wait anywhere in the program, such as one for a slow reader of a trace, can
// end when the user asks the program to stop. The signal noted last, 0 for none.
void NoteStopSignal(int signal) noexcept;
int StopSignalNoted() noexcept;

// From now on a write into a closed pipe fails with EPIPE instead of ending the program.
// The signal is caught by a handler that does nothing rather than ignored, so that a program
// started from this one gets the default back.
void SurviveClosedPipes();

} // namespace platform
