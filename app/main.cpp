// The entry point: the toolkit's application, the platform's own options, then the program.
#include "app/SimulationStart.h"
#include "app/tarvik.h"
#include "isp/Adapters.h"
#include "platform/Machine.h"
#include "platform/Profile.h"
#include "platform/StopSignals.h"
#include "platform/startup/PlatformOptions.h"
#include "platform/startup/SimulatedChipSettings.h"
#include "platform/startup/SimulationSetup.h"
#include "platform/ui/QuitOnSignals.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    const std::string name = platform::ExecutableBaseName();
    // Everything on the command line is understood or refused here, before the toolkit's
    // application object exists: that object needs a display, and without one it would end
    // the program before a wrong option, --help or --version had been answered.
    PlatformOptions options = ParsePlatformOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", name.c_str(), options.error.c_str(),
                     UsageText(name).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText(name).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText(name).c_str(), stdout);
        return 0;
    }

    QApplication application(argc, argv);
    if (const auto left = LeftoverArguments(argc, argv); !left.empty()) {
        std::fprintf(stderr, "%s: unknown argument '%s'\n%s", name.c_str(), left.front().c_str(),
                     UsageText(name).c_str());
        return 2;
    }
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setDesktopFileName(QStringLiteral("tarvik"));

    // A signal ends the program like closing its window, so the chip is saved and released,
    // and the program then ends with the signal's status.
    platform::ui::QuitOnSignals quitOnSignals;
    // Lines on a closed stderr (`tarvik 2>&1 | head -1`) are lost; the window goes on.
    platform::SurviveClosedPipes();

    std::optional<SimulatedPcSession> simulation;
    if (options.simulate) {
        // Read before the state is touched: a setting that is not understood leaves every
        // file as it was.
        // adapter=NAME finds the table's cables and the user's own (a file that cannot be
        // read has none to offer).
        const isp::AdapterCatalogue catalogue(
            isp::ReadUserAdapters(isp::UserAdaptersPath()).adapters);
        platform::SimulatedChipSettings chipSettings;
        if (const std::string error = platform::SimulatedChipSettingsFromEnvironment(
                chipSettings,
                [&catalogue](const std::string& adapter, platform::AdapterWiring& wiring) {
                    return catalogue.Lookup(adapter, wiring);
                });
            !error.empty()) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 2;
        }
        simulation.emplace(options.statePath.empty() ? DefaultChipStatePath() : options.statePath);
        if (!StartSimulation(*simulation)) // said in a box
            return quitOnSignals.ExitStatus(
                simulation->Refused() == SimulatedPcSession::Refusal::UnusablePath ? 2 : 1);
        platform::ApplySimulatedChipSettings(chipSettings, simulation->Adapter());
        // The file to open at start is read after the trace is opened: the trace must not
        // be that file.
        if (!options.traceLinesPath.empty() &&
            !simulation->TraceLines(options.traceLinesPath,
                                    {{options.file, "the hex file to open"}})) {
            std::fprintf(stderr, "%s: %s", name.c_str(), simulation->LastFailure().c_str());
            return quitOnSignals.ExitStatus(1);
        }
        platform::SelectMachine(&simulation->Machine());
    }

    theApp.m_strStartFile = options.file;
    theApp.InitInstance();

    platform::SelectMachine(nullptr);
    if (simulation)
        simulation->End();
    return quitOnSignals.ExitStatus(0);
}
