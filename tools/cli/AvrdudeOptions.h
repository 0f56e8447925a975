// tarvik-cli read as avrdude: the command line that AVR Makefiles already give their
// programmer (-p PART -c CABLE -P PORT -U memtype:op:filename[:format] ...), parsed as
// avrdude parses it, into one session of memory operations.
#pragma once

#include "tools/cli/CliOptions.h"

#include <string>
#include <vector>

namespace cli {

// Whether the arguments are avrdude's: an option only avrdude has (-p, -c, -P, -U, -e,
// -D, -V, -F, -n, -B, -i, -E, -C, -l, -x, -t, -qq, -vv, ...) and no word of tarvik-cli's own
// commands.
bool LooksLikeAvrdude(const std::vector<std::string>& arguments);

CliOptions ParseAvrdudeOptions(const std::vector<std::string>& arguments);
std::string AvrdudeUsage(const std::string& program);

// The cable -c names, for the choice of the cable from the adapters table and the user's
// file; the reason when it cannot be one, empty otherwise.
std::string AvrdudeAdapter(const std::string& name, CliOptions& options);

} // namespace cli
