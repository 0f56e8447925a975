// The commands of tarvik-cli, each from its file (if any) to the chip and back, on a
// Programmer whose port is not yet open.
#pragma once

#include "tools/cli/CliOptions.h"
#include "tools/cli/Programmer.h"
#include "tools/cli/TerminalProgress.h"

#include <cstdio>

namespace cli {

struct CommandContext {
    const CliOptions& options;
    Programmer& programmer;
    TerminalProgress& progress;
    std::FILE* out; // what the user asked for: info's and probe's report
    std::FILE* err; // progress, the summary, -v's details
};

// The exit status; Failure and Interrupted end a command early.
int RunCommand(CommandContext& context);
int RunProbe(CommandContext& context);

} // namespace cli
