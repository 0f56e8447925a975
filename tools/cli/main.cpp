// tarvik-cli: the AT90S8535 from the command line and from Makefiles, on the same ports,
// adapter and simulated PC as the window, without Qt or a display.
#include "isp/RunControl.h"
#include "platform/Machine.h"
#include "platform/TraceFile.h"
#include "platform/startup/PlatformOptions.h"
#include "platform/startup/SimulatedChipSettings.h"
#include "platform/startup/SimulationSetup.h"
#include "res/Version.h"
#include "tools/cli/AdapterChoice.h"
#include "tools/cli/AvrdudeOptions.h"
#include "tools/cli/CliOptions.h"
#include "tools/cli/Commands.h"
#include "tools/cli/ExitStatus.h"
#include "tools/cli/Jig.h"
#include "tools/cli/PortStations.h"
#include "tools/cli/Programmer.h"
#include "tools/cli/TerminalProgress.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const char* const kProgram = "tarvik-cli";

std::string StoppedMessage(int signal) {
    const std::string how = signal == SIGINT ? "interrupted" : strsignal(signal);
    return how + ": stopped before the next instruction, the chip is released.";
}

// Runs the command; the chip is released and the port given back before anything is said
// about how it ended.
int Run(const cli::CliOptions& options) {
    int status = cli::kDone;
    std::string message;
    {
        cli::Programmer programmer(options);
        cli::TerminalProgress progress(
            stderr,
            cli::TerminalProgress::ModeFor(stderr, options.quiet || options.session.noProgress));
        cli::CommandContext context{options, programmer, progress, stdout, stderr};
        try {
            status = options.loop ? cli::RunJig(options, stdout, stderr) : cli::RunCommand(context);
        } catch (const cli::Failure& failure) {
            progress.End(false);
            status = failure.status;
            message = failure.message;
        } catch (const cli::Interrupted& interrupted) {
            progress.End(false);
            status = cli::kStoppedBySignal + interrupted.signal;
            message = StoppedMessage(interrupted.signal);
        } catch (const isp::RunStopped&) { // the engine stopped before an instruction
            progress.End(false);
            status = cli::kStoppedBySignal + cli::Programmer::StopSignal();
            message = StoppedMessage(cli::Programmer::StopSignal());
        }
    }
    if (!message.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return status;
}

// The files the command reads or writes, which a line trace must not overwrite.
std::vector<platform::FileInUse> FilesOfTheCommand(const cli::CliOptions& options) {
    switch (options.command) {
    case cli::Command::Write:
    case cli::Command::Verify:
    case cli::Command::EepromWrite:
    case cli::Command::EepromVerify:
        return {{options.file, "the file the command reads"}};
    case cli::Command::Read:
    case cli::Command::EepromRead:
        return {{options.file, "the file the command writes"}};
    default:
        return {};
    }
}

// Commands that only read the chip: on the simulated PC they may run where the chip's
// state cannot be locked because no file can be made there (a read-only disk). A session of
// -U operations with -n, or without a write or an erase, is one of them.
bool ChangesNothing(const cli::CliOptions& options) {
    if (options.command == cli::Command::Session) {
        bool writes = options.session.erase;
        for (const cli::MemoryOperation& operation : options.session.operations)
            writes = writes || operation.op == 'w';
        return options.session.noWrite || !writes;
    }
    switch (options.command) {
    case cli::Command::Info:
    case cli::Command::Blank:
    case cli::Command::Verify:
    case cli::Command::Read:
    case cli::Command::EepromRead:
    case cli::Command::EepromVerify:
    case cli::Command::Probe:
        return true;
    default:
        return false;
    }
}

// What the command printed must have reached its reader. A reader that went away (`| head
// -1`) ends the command with SIGPIPE's status, as the signal would have ended it, only after
// the chip was released and saved; any other failure to write is said on stderr.
int WithOutputDelivered(int status) {
    const bool flushed = std::fflush(stdout) == 0;
    const int error = flushed ? 0 : errno;
    const bool delivered = flushed && std::ferror(stdout) == 0;
    if (status != cli::kDone)
        return status;
    if (cli::Programmer::StopSignal() == SIGPIPE || error == EPIPE)
        return cli::kStoppedBySignal + SIGPIPE;
    if (!delivered) {
        std::fprintf(stderr, "%s: the standard output could not be written%s%s\n", kProgram,
                     error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "");
        return cli::kUsageOrFile;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // avrdude's command line, as AVR Makefiles give it, or tarvik-cli's own.
    const bool avrdude = cli::LooksLikeAvrdude(arguments);
    cli::CliOptions options =
        avrdude ? cli::ParseAvrdudeOptions(arguments) : cli::ParseCliOptions(arguments);
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, options.error.c_str(),
                     kProgram);
        return cli::kUsageOrFile;
    }
    if (options.help) {
        std::fputs((avrdude ? cli::AvrdudeUsage(kProgram) : cli::CliUsage(kProgram)).c_str(),
                   stdout);
        return cli::kDone;
    }
    if (options.version) {
        std::printf("%s %s\n%s\n", kProgram, res::kVersionText, res::kCopyrightText);
        return cli::kDone;
    }
    // -l: everything said on standard error from here on goes into the log file instead.
    if (!options.session.logFile.empty() &&
        std::freopen(options.session.logFile.c_str(), "w", stderr) == nullptr) {
        const int error = errno;
        // stderr is closed now; the reason goes where a terminal still sees it.
        std::fprintf(stdout, "%s: -l %s: %s\n", kProgram, options.session.logFile.c_str(),
                     std::strerror(error));
        return cli::kUsageOrFile;
    }
    // The user's adapters file (or -C's) is read whole before anything else: a line it
    // cannot read ends the command here, before the port or the chip is touched.
    const std::string& adaptersFile = options.session.adaptersFile;
    if (!adaptersFile.empty() && ::access(adaptersFile.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "%s: -C %s: %s\n", kProgram, adaptersFile.c_str(),
                     std::strerror(errno));
        return cli::kUsageOrFile;
    }
    const isp::UserAdaptersResult user =
        isp::ReadUserAdapters(adaptersFile.empty() ? isp::UserAdaptersPath() : adaptersFile);
    if (!user.ok) {
        std::fprintf(stderr, "%s: %s\n", kProgram, user.message.c_str());
        return cli::kUsageOrFile;
    }
    const isp::AdapterCatalogue catalogue(user.adapters);
    if (const std::string problem = cli::ChooseAdapter(options, catalogue); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\nTry '%s'.\n", kProgram, problem.c_str(),
                     avrdude ? "tarvik-cli -c ?" : "tarvik-cli adapters");
        return cli::kUsageOrFile;
    }
    if (options.command == cli::Command::Adapters) {
        cli::PrintAdapters(stdout, catalogue, options.adapter.name);
        return WithOutputDelivered(cli::kDone);
    }
    cli::Programmer::CatchInterrupt();
    // Several ports: each is written by a run of its own, and this one only waits for them.
    if (options.ports.size() > 1)
        return cli::RunOnPorts(options, argv[0], std::vector<std::string>(argv + 1, argv + argc));

    std::optional<SimulatedPcSession> simulation;
    bool saveFailed = false;
    if (options.simulate) {
        // Read before the state is touched: a setting that is not understood leaves every
        // file as it was.
        // The port driven carries the adapter when the simulated PC has it; otherwise the PC
        // is the usual one, whose LPT1 alone is there.
        std::vector<int> ports;
        std::string portsError;
        if (!platform::SimulatedPortsFromEnvironment(ports, portsError)) {
            std::fprintf(stderr, "%s: %s\n", kProgram, portsError.c_str());
            return cli::kUsageOrFile;
        }
        const int lpt =
            std::find(ports.begin(), ports.end(), options.lpt) != ports.end() ? options.lpt : 1;
        platform::SimulatedChipSettings chipSettings;
        if (const std::string error = platform::SimulatedChipSettingsFromEnvironment(
                chipSettings,
                [&catalogue](const std::string& name, platform::AdapterWiring& wiring) {
                    return catalogue.Lookup(name, wiring);
                },
                lpt);
            !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
            return cli::kUsageOrFile;
        }
        simulation.emplace(ChipStatePathOfPort(options.statePath.empty() ? DefaultChipStatePath()
                                                                         : options.statePath,
                                               lpt),
                           ChangesNothing(options) ? SimulatedPcSession::Use::ReadOnly
                                                   : SimulatedPcSession::Use::Change,
                           lpt);
        // Another program on the same chip, or a lock that cannot be had: the simulated
        // port is as busy as a real one that another program has claimed. A state path
        // that is not a file is a file error.
        if (simulation->Refused() != SimulatedPcSession::Refusal::None) {
            std::fprintf(stderr, "%s: %s\n", kProgram, simulation->RefusalMessage().c_str());
            return simulation->Refused() == SimulatedPcSession::Refusal::UnusablePath
                       ? cli::kUsageOrFile
                       : cli::kPortOrAdapter;
        }
        // A chip that could not be saved after an operation has lost what the operation
        // did, so the command did not do what it said, whatever the chip answered.
        simulation->OnSaveFailure([&saveFailed](const std::string& reason) {
            if (!saveFailed) // later saves fail for the same reason
                std::fprintf(stderr, "%s: %s", kProgram, reason.c_str());
            saveFailed = true;
        });
        if (!simulation->Messages().empty())
            std::fputs(simulation->Messages().c_str(), stderr);
        // The cable first: the line trace names its pins.
        platform::ApplySimulatedChipSettings(chipSettings, simulation->Adapter());
        if (!options.traceLinesPath.empty() &&
            !simulation->TraceLines(options.traceLinesPath, FilesOfTheCommand(options))) {
            std::fprintf(stderr, "%s: %s", kProgram, simulation->LastFailure().c_str());
            return cli::kUsageOrFile;
        }
        platform::SelectMachine(&simulation->Machine());
    }
    int status = Run(options);
    platform::SelectMachine(nullptr);
    // A trace cut short (a full disk, a reader that went away) is not the file the user
    // asked for, so the command did not do all it was told.
    bool traceFailed = false;
    if (simulation && !simulation->FinishTrace()) {
        std::fprintf(stderr, "%s: %s", kProgram, simulation->LastFailure().c_str());
        traceFailed = true;
    }
    // Nothing saved of what the command did, or nothing that will be: the command did not
    // do what it said.
    if (simulation && (!simulation->End() || simulation->NothingWillBeSaved()))
        saveFailed = true;
    if ((saveFailed || traceFailed) && status == cli::kDone)
        status = cli::kUsageOrFile;
    return WithOutputDelivered(status);
}
