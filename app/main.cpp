// The entry point: the toolkit's application, the platform's own options, then the program.
#include "app/tarvik.h"
#include "platform/Machine.h"
#include "platform/Profile.h"
#include "platform/startup/PlatformOptions.h"
#include "platform/startup/SimulationSetup.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    const std::string name = platform::ExecutableBaseName();
    PlatformOptions options = ParsePlatformOptions(argc, argv);
    if (!options.error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", name.c_str(), options.error.c_str(),
                     UsageText(name).c_str());
        return 2;
    }
    // Help and version need no display.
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

    std::optional<SimulatedPcSession> simulation;
    if (options.simulate) {
        simulation.emplace(options.statePath.empty() ? DefaultChipStatePath() : options.statePath);
        if (!options.traceLinesPath.empty() && !simulation->TraceLines(options.traceLinesPath)) {
            std::fprintf(stderr, "%s: %s", name.c_str(), simulation->Messages().c_str());
            return 1;
        }
        if (!simulation->Messages().empty())
            std::fputs(simulation->Messages().c_str(), stderr);
        platform::SelectMachine(&simulation->Machine());
    }

    theApp.InitInstance();

    platform::SelectMachine(nullptr);
    return 0;
}
