// A jig: `write --loop` programs one chip after another in the same socket. It waits for a
// chip to answer (trying every half second, the chip held in reset between tries), writes
// and verifies it as a single write would (its serial number and log line included), says
// "OK: remove the board" or "FAILED: ..." and waits until the socket is empty again. The
// chips done so far are counted on the terminal after each one.
//
// A stop signal ends the loop: during a wait at once, during a chip at its next
// instruction with the chip released (and logged as stopped), in both cases with the
// count said and 128 + the signal as the status. A port that cannot be opened ends it
// too, as it would end a single write.
#pragma once

#include "tools/cli/CliOptions.h"

#include <cstdio>

namespace cli {

// How often an empty socket, or one still holding the last chip, is tried.
inline constexpr unsigned kJigPollMs = 500;

// Runs until a signal stops it (Interrupted) or the port cannot be had (Failure).
int RunJig(const CliOptions& options, std::FILE* out, std::FILE* err);

} // namespace cli
