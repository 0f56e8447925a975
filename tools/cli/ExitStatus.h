// What tarvik-cli ends with, for a Makefile or a script to test.
#pragma once

#include <string>

namespace cli {

enum ExitStatus : int {
    kDone = 0,
    kChipDisagreed = 1, // the chip's answer or a verify did not match
    kUsageOrFile = 2,   // the command line, or a file to read or write
    kPortOrAdapter = 3, // the port could not be had, or nothing answers on it
    kInterrupted = 130, // SIGINT: stopped at the next instruction, chip released (SIGTERM
                        // and SIGHUP the same, with 128 + their number)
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
