// `write --port 1,2,3`: the chips on several ports written at once, each port by a
// tarvik-cli of its own (this program again, with --port N), so that nothing of one run is
// shared with another: the machine and its back end, the clock, the trace sink, the port's
// I/O space (or the simulated PC), the last error and the signal state are each process's
// own, and a fault or a crash on one port cannot stop or corrupt another. The serial counter
// and the log are already safe between processes (a lock, one O_APPEND write per line).
//
// Every line a port's run writes is passed on with the port in front ("LPT2: ..."), its
// progress as a plain line each; at the end one line per port says how it ended. A stop
// signal is passed on to every port's run, which stops as a single run does.
#pragma once

#include "tools/cli/CliOptions.h"

#include <string>
#include <vector>

namespace cli {

// The command line of one port's run: the user's arguments with --port N added last
// among the options, so that it overrides the list.
std::vector<std::string> PortRunArguments(const std::vector<std::string>& arguments, int lpt);

// Runs one process per port of options.ports and waits for all; the status is 0 when every
// port was done, 128 + the signal when a stop signal ended the runs, otherwise the highest
// status of a port that failed.
int RunOnPorts(const CliOptions& options, const std::string& program,
               const std::vector<std::string>& arguments);

} // namespace cli
