// A note of the last fuse write that can keep a chip from answering (a reset pin made an
// I/O pin, a clock the board may lack), kept per port so that probe can name it as the
// likely cause when nothing answers there afterwards. A chip that answers again clears it.
#pragma once

#include "tools/cli/CliOptions.h"

#include <string>

namespace cli {

// Beside the simulated chip's state with --simulate, else $XDG_STATE_HOME/tarvik/lptN.fuses.
std::string FuseRecordPath(const CliOptions& options);
// Best effort: a note that cannot be written costs only probe's hint.
void RecordFuseLockOut(const CliOptions& options, const std::string& what);
// The note, or an empty string.
std::string RecordedFuseLockOut(const CliOptions& options);
void ClearFuseLockOut(const CliOptions& options);

// Where write --keep-eeprom keeps the EEPROM it read before the erase until it is written
// back: beside the simulated chip's state, else $XDG_STATE_HOME/tarvik/lptN.eeprom.hex.
std::string KeptEepromPath(const CliOptions& options);

} // namespace cli
