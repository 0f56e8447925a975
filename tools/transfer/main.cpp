// tarvik-transfer: one file between two PCs over a nibble cable on their parallel ports.
#include "platform/StopSignals.h"
#include "platform/TemporaryFiles.h"
#include "tools/transfer/TransferOptions.h"
#include "tools/transfer/TransferRun.h"

#include "res/Version.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string program = "tarvik-transfer";
    const TransferOptions options =
        ParseTransferOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::cerr << program << ": " << options.error << "\n" << TransferUsage(program);
        return 2;
    }
    if (options.help) {
        std::cout << TransferUsage(program);
        return 0;
    }
    if (options.version) {
        std::cout << program << " " << res::kVersionText << "\n" << res::kCopyrightText << "\n";
        return 0;
    }
    // An interrupted transfer leaves no temporary file behind, on either simulated end.
    platform::EndOnSignalsRemovingTemporaryFiles();
    // A closed output (`| head -1`) loses the lines but not the transfer, and a FIFO whose
    // reader went away fails the receive with its own message.
    platform::SurviveClosedPipes();
    return RunTransfer(options, std::cout, std::cerr);
}
