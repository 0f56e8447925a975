// Temporary files that must not outlive the process, even when a signal ends it: each is
// registered while it exists, and a signal handler may remove them all. Registration
// copies the path into a fixed slot, so that the removal needs nothing a signal handler
// may not use.
#pragma once

#include <string>

namespace platform {

inline constexpr int kTemporaryFileSlots = 32;

// Registers a path; returns its slot, or -1 when every slot is taken (the file is then
// only removed by its owner).
int RegisterTemporaryFile(const std::string& path);
// Forgets a slot (the owner removed or renamed the file); -1 is ignored.
void UnregisterTemporaryFile(int slot);
// Removes every registered file. Async-signal-safe.
void RemoveTemporaryFiles();
// For programs without an event loop: SIGINT, SIGTERM and SIGHUP remove every registered
// file and end the process at once with status 128 + the signal (130, 143, 129). A signal
// that was ignored when the program started stays ignored.
void EndOnSignalsRemovingTemporaryFiles();
// How many files are registered now (for tests).
int RegisteredTemporaryFiles();

} // namespace platform
