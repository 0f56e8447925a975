// avrdude's -U operations run in one session on the chip: every file read first, one chip
// erase before the first operation when any of them writes the flash (or -e asks), then
// each operation in the order given.
#pragma once

#include "tools/cli/Commands.h"

namespace cli {

int RunSession(CommandContext& context);

} // namespace cli
