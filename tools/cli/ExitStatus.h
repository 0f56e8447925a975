// What tarvik-cli ends with, for a Makefile or a script to test.
#pragma once

#include <string>

namespace cli {

enum ExitStatus : int {
    kDone = 0,
    kChipDisagreed = 1, // the chip's answer or a verify did not match
    kUsageOrFile = 2,   // the command line, or a file to read or write
    kPortOrAdapter = 3, // the port could not be had, or nothing answers on it
    // Stopped by a signal at the next instruction, the chip released: 128 + the signal's
    // number, as a shell reports it (130 for SIGINT, 143 SIGTERM, 129 SIGHUP).
    kStoppedBySignal = 128,
};

// Ends a command: main prints the message as one line and exits with the status.
struct Failure {
    int status;
    std::string message;
};

// A signal arrived; the command stops before its next instruction.
struct Interrupted {
    int signal;
};

} // namespace cli
