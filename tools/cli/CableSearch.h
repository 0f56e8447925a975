// probe's search for the cable: when nothing answers on the chosen adapter, every other
// adapter known (the table's and the user's) is tried in turn, each with the chip taken
// into reset first and every line released after, until one whose chip echoes
// Programming Enable (or, for a part without the echo, answers by its signature) and reads
// the signature of a part of the parts table.
#pragma once

#include "isp/Adapters.h"
#include "tools/cli/Programmer.h"

#include <string>
#include <vector>

namespace cli {

struct CableSearchResult {
    // The adapter whose chip answered; empty when none did.
    std::string answering;
    // The answer's signature, "1E 93 03 (Atmel, ...)".
    std::string signature;
    // Adapters whose MISO pin read low throughout: the lines may reach a chip, but its MISO
    // is held down (a short to ground, or an unpowered chip).
    std::vector<std::string> misoStuckLow;
};

// Runs inside the caller's timing run; leaves the link wired as the chosen adapter again.
CableSearchResult SearchCables(Programmer& programmer, const std::vector<isp::Adapter>& adapters,
                               const isp::Adapter& chosen);

} // namespace cli
