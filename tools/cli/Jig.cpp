#include "tools/cli/Jig.h"

#include "base/Clock.h"
#include "isp/RunControl.h"
#include "tools/cli/ChipChecks.h"
#include "tools/cli/Commands.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/Programmer.h"
#include "tools/cli/TerminalProgress.h"

#include <algorithm>
#include <string>

namespace cli {

namespace {

// A wait that a stop signal ends within a twentieth of a second.
void PollPause() {
    constexpr unsigned kSlice = 50;
    for (unsigned waited = 0; waited < kJigPollMs; waited += kSlice) {
        Programmer::CheckStop();
        Sleep(std::min(kSlice, kJigPollMs - waited));
    }
    Programmer::CheckStop();
}

// Tries the socket every half second until a chip answers (present) or none does (!present).
// Between tries the lines stay as a failed Programming Enable leaves them, RESET held low,
// so that a chip put in does not start its program on the half-connected board.
void WaitForSocket(const CliOptions& options, bool present) {
    Programmer programmer(options);
    programmer.OpenPort(); // a port that cannot be had ends the loop here
    for (;;) {
        bool answers = true;
        try {
            programmer.Begin(ChosenPart(options));
        } catch (const Failure& failure) {
            if (failure.status != kPortOrAdapter)
                throw;
            answers = false;
        }
        if (answers == present)
            return; // the Programmer releases the chip
        PollPause();
    }
}

struct Counts {
    unsigned good = 0;
    unsigned failed = 0;
};

void SayCounts(std::FILE* err, const Counts& counts) {
    std::fprintf(err, "Chips: %u good, %u failed.\n", counts.good, counts.failed);
    std::fflush(err);
}

} // namespace

int RunJig(const CliOptions& options, std::FILE* out, std::FILE* err) {
    Counts counts;
    try {
        for (;;) {
            std::fprintf(err, "Waiting for a chip on LPT%d...\n", options.lpt);
            std::fflush(err);
            WaitForSocket(options, true);
            {
                Programmer programmer(options);
                TerminalProgress progress(err, TerminalProgress::ModeFor(err, options.quiet));
                CommandContext context{options, programmer, progress, out, err};
                try {
                    RunCommand(context);
                    ++counts.good;
                    std::fprintf(err, "OK: remove the board\n");
                } catch (const Failure& failure) {
                    progress.End(false);
                    // A file, a counter or a log that cannot be had fails every chip alike:
                    // the loop ends.
                    if (failure.status == kUsageOrFile)
                        throw;
                    ++counts.failed;
                    std::fprintf(err, "FAILED: %s\n", failure.message.c_str());
                }
            }
            SayCounts(err, counts);
            WaitForSocket(options, false);
        }
    } catch (const Interrupted&) {
        SayCounts(err, counts);
        throw;
    } catch (const isp::RunStopped&) {
        SayCounts(err, counts);
        throw;
    }
}

} // namespace cli
