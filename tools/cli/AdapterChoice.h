// Which cable tarvik-cli drives: --wiring, else --adapter, else the default of the user's
// adapters file, else Tarvik's own; and `tarvik-cli adapters`, the list of them all.
#pragma once

#include "isp/Adapters.h"
#include "tools/cli/CliOptions.h"

#include <cstdio>
#include <string>

namespace cli {

// Fills options.adapter and options.knownAdapters; the reason when the choice cannot be
// made (an unknown name, a wiring that cannot work), empty otherwise.
std::string ChooseAdapter(CliOptions& options, const isp::AdapterCatalogue& catalogue);

// The table and the user's rows, one per line, the chosen one marked with '*'.
void PrintAdapters(std::FILE* out, const isp::AdapterCatalogue& catalogue,
                   const std::string& chosen);

} // namespace cli
