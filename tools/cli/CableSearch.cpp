#include "tools/cli/CableSearch.h"

#include "isp/Instructions.h"
#include "isp/Part.h"
#include "isp/PartOperations.h"
#include "tools/cli/ChipChecks.h"

namespace cli {

namespace {

constexpr int kEnableAttempts = 32;

struct Attempt {
    bool echoed = false;
    bool seenHigh = false; // MISO read high at least once, after the cable's inversion
    bool seenLow = false;
};

// Programming Enable on the link's present wiring, with the resynchronising pulse between
// attempts, as the chip's own programming algorithm does; a part that gives no echo
// answers by its signature after the first attempt.
Attempt TryEnable(isp::SerialLink& link) {
    Attempt attempt;
    const auto answersWithoutEcho = isp::AnswersWithoutEcho(link, nullptr);
    for (int i = 0; i < kEnableAttempts && !attempt.echoed; ++i) {
        Programmer::CheckStop();
        const BYTE out[4] = {0xAC, 0x53, 0x00, 0x00};
        BYTE in[4] = {};
        link.SendInstructionFormat(out, in);
        for (BYTE b : in) {
            attempt.seenHigh = attempt.seenHigh || b != 0x00;
            attempt.seenLow = attempt.seenLow || b != 0xFF;
        }
        attempt.echoed = in[2] == 0x53;
        if (!attempt.echoed && i == 0 && answersWithoutEcho && answersWithoutEcho()) {
            attempt.echoed = true;
            attempt.seenHigh = true;
        }
        if (!attempt.echoed)
            link.Clock();
    }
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
        link.InitialReset();
        const Attempt attempt = TryEnable(link);
        bool known = false;
        if (attempt.echoed) {
            std::array<BYTE, 3> signature{};
            for (BYTE i = 0; i < 3; ++i) {
                Programmer::CheckStop();
                signature[i] = isp::ReadSignatureByte(link, i);
            }
            known = isp::PartWithSignature(signature) != nullptr;
            if (known)
                result.signature =
                    SignatureText(signature) + " (" + SignatureMeaning(signature) + ")";
        }
        link.EndProgram();
        // The pin itself low throughout: through an inverting cable that reads as high.
        if (row.wiring.miso.inverted ? !attempt.seenLow : !attempt.seenHigh)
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
