#include "platform/startup/PlatformOptions.h"

#include "platform/XdgFolders.h"
#include "res/Version.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The toolkit's own options, which it takes off the command line when its application object
// is made. They are left for it; anything else is refused before that object exists, so that
// a mistyped option is reported on a machine without a display too, instead of the toolkit
// failing to reach the display first.
constexpr const char* kToolkitOptionsWithValue[] = {"platform",        "platformpluginpath",
                                                    "platformtheme",   "plugin",
                                                    "qwindowgeometry", "qwindowicon",
                                                    "qwindowtitle",    "session",
                                                    "display",         "geometry",
                                                    "style",           "stylesheet",
                                                    "qmljsdebugger",   "name",
                                                    "title",           "icon",
                                                    "dialogs",         "fontengine"};
constexpr const char* kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// The option's name without its one or two leading dashes and without "=value"; empty for
// an argument that is no option.
std::string OptionName(const std::string& arg, bool& hasValue) {
    std::size_t start = 0;
    if (arg.rfind("--", 0) == 0)
        start = 2;
    else if (arg.rfind("-", 0) == 0)
        start = 1;
    else
        return {};
    const std::size_t equals = arg.find('=', start);
    hasValue = equals != std::string::npos;
    return arg.substr(start, hasValue ? equals - start : std::string::npos);
}

} // namespace

PlatformOptions ParsePlatformOptions(int& argc, char** argv) {
    PlatformOptions options;
    auto refuse = [&](const std::string& error) {
        if (options.error.empty())
            options.error = error;
    };
    int kept = 1;
    bool optionsEnded = false;
    // One file at most: the window holds one image.
    auto takeFile = [&](const std::string& arg) {
        if (options.file.empty() && !arg.empty())
            options.file = arg;
        else
            refuse("unexpected argument '" + arg + "'");
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded) {
            takeFile(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--simulate") {
            options.simulate = true;
        } else if (arg.rfind("--simulate=", 0) == 0) {
            options.simulate = true;
            options.statePath = arg.substr(std::strlen("--simulate="));
            if (options.statePath.empty())
                options.error = "--simulate= needs a file name";
        } else if (arg == "--trace-lines" || arg.rfind("--trace-lines=", 0) == 0) {
            if (arg == "--trace-lines")
                options.traceLinesPath = i + 1 < argc ? argv[++i] : "";
            else
                options.traceLinesPath = arg.substr(std::strlen("--trace-lines="));
            if (options.traceLinesPath.empty())
                options.error = "--trace-lines needs a file name";
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else {
            bool hasValue = false;
            const std::string name = OptionName(arg, hasValue);
            const auto is = [&](const char* known) { return name == known; };
            if (std::any_of(std::begin(kToolkitOptionsWithValue),
                            std::end(kToolkitOptionsWithValue), is)) {
                argv[kept++] = argv[i];
                if (!hasValue) {
                    if (i + 1 < argc)
                        argv[kept++] = argv[++i];
                    else
                        refuse(arg + " needs a value");
                }
            } else if (!hasValue &&
                       std::any_of(std::begin(kToolkitFlags), std::end(kToolkitFlags), is)) {
                argv[kept++] = argv[i];
            } else if (!arg.empty() && arg.front() != '-') {
                takeFile(arg);
            } else if (name.empty()) {
                refuse("unexpected argument '" + arg + "'");
            } else {
                refuse("unknown option '" + arg + "'");
            }
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    // A real port's lines are not ours to watch.
    if (options.error.empty() && !options.traceLinesPath.empty() && !options.simulate)
        options.error = "--trace-lines works with --simulate only";
    return options;
}

std::vector<std::string> LeftoverArguments(int argc, char** argv) {
    std::vector<std::string> left;
    for (int i = 1; i < argc; ++i)
        left.emplace_back(argv[i]);
    return left;
}

std::string UsageText(const std::string& programName) {
    return "Usage: " + programName +
           " [--simulate[=STATE] [--trace-lines FILE]] [--help] [--version] [HEXFILE]\n"
           "In-system programmer for the Atmel AT90S8535 on a PC parallel port.\n"
           "\n"
           "  HEXFILE             an Intel HEX file to open at start, as Open Hex File does\n"
           "  --simulate[=STATE]  run on a simulated PC: LPT1 at 0x378 with the programming\n"
           "                      adapter and an AT90S8535; the chip is kept in STATE.state\n"
           "                      (everything) and STATE (the flash as Intel HEX), saved after\n"
           "                      every operation that changed it; one program at a time,\n"
           "                      by default " +
           DefaultChipStatePath() +
           "\n"
           "  --trace-lines FILE  with --simulate: write every change of the adapter's\n"
           "                      RESET, SCK, MOSI and MISO lines to FILE as a Value Change\n"
           "                      Dump, for GTKWave or PulseView\n"
           "  --help              show this text\n"
           "  --version           show the version and the copyright\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/" +
           programName + ".INI (default ~/.config). F1 opens the user guide.\n";
}

// As Linux programs answer --version: the name and version, then the copyright.
std::string VersionText(const std::string& programName) {
    return programName + " " + res::kVersionText + "\n" + res::kCopyrightText + "\n";
}

std::string DefaultChipStatePath() {
    return platform::XdgFolder("XDG_STATE_HOME", ".local/state") + "/tarvik/chip.hex";
}
