#include "tools/cli/CableSearch.h"

#include "isp/ChipIdentity.h"
#include "isp/Part.h"
#include "isp/PartOperations.h"
#include "tools/cli/ChipChecks.h"

namespace cli {

namespace {

struct Attempt {
    bool answered = false;
    isp::EnableAttempts seen;
};

// The engine's entry into programming mode on the link's present wiring; a part that
// gives no echo answers by its signature after the first attempt, which counts as MISO
// driven high.
Attempt TryEnable(isp::SerialLink& link) {
    Attempt attempt;
    attempt.answered = isp::EnterProgramming(link, nullptr, 0, &attempt.seen);
    if (attempt.seen.bWithoutEcho)
        attempt.seen.bSeenHigh = true;
    return attempt;
}

} // namespace

CableSearchResult SearchCables(Programmer& programmer, const std::vector<isp::Adapter>& adapters,
                               const isp::Adapter& chosen) {
    CableSearchResult result;
    isp::SerialLink& link = programmer.Link();
    for (const isp::Adapter& row : adapters) {
        if (row.name == chosen.name || row.wiring == chosen.wiring)
            continue;
        link.SetWiring(row.wiring);
        bool known = false;
        const Attempt attempt = TryEnable(link);
        if (attempt.answered) {
            const std::array<BYTE, 3> signature =
                isp::ReadSignature(link, [] { Programmer::CheckStop(); });
            known = isp::PartWithSignature(signature) != nullptr;
            if (known)
                result.signature =
                    SignatureText(signature) + " (" + SignatureMeaning(signature) + ")";
        }
        link.EndProgram();
        // The pin itself low throughout: through an inverting cable that reads as high.
        if (row.wiring.miso.inverted ? !attempt.seen.bSeenLow : !attempt.seen.bSeenHigh)
            result.misoStuckLow.push_back(row.name);
        if (known) {
            result.answering = row.name;
            break;
        }
    }
    link.SetWiring(chosen.wiring);
    return result;
}

} // namespace cli
