// Runs the transfer tarvik-transfer was asked for and reports its outcome.
#pragma once

#include "tools/transfer/TransferOptions.h"

#include <ostream>

// Returns the exit status: 0 when the file went across, 1 when it did not.
int RunTransfer(const TransferOptions& options, std::ostream& out, std::ostream& err);
