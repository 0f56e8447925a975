#include "platform/startup/PlatformOptions.h"

#include "platform/XdgFolders.h"
#include "res/Version.h"

#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <vector>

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

} // namespace

// Read with getopt_long_only, which takes -name as --name: the toolkit's options are
// spelled with one dash (-platform offscreen) as often as with two.
PlatformOptions ParsePlatformOptions(int& argc, char** argv) {
    PlatformOptions options;
    enum { kSimulate = 256, kTraceLines, kHelp, kVersion, kToolkitValued, kToolkitFlag };
    std::vector<option> longOptions = {
        {"simulate", optional_argument, nullptr, kSimulate},
        {"trace-lines", required_argument, nullptr, kTraceLines},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
    };
    for (const char* name : kToolkitOptionsWithValue)
        longOptions.push_back({name, required_argument, nullptr, kToolkitValued});
    for (const char* name : kToolkitFlags)
        longOptions.push_back({name, no_argument, nullptr, kToolkitFlag});
    longOptions.push_back({nullptr, 0, nullptr, 0});

    // getopt_long_only reorders the array it is given: it works on a copy of the pointers.
    std::vector<char*> scan(argv, argv + argc);
    scan.push_back(nullptr);
    std::vector<char*> kept = {argv[0]};
    auto refuse = [&](const std::string& error) {
        if (options.error.empty())
            options.error = error;
    };
    optind = 0; // a fresh scan
    opterr = 0;
    for (int c;
         (c = getopt_long_only(argc, scan.data(), ":h", longOptions.data(), nullptr)) != -1;) {
        // A value given as the next argument moved optind past both.
        const bool separateValue = optarg != nullptr && optind >= 2 && scan[optind - 1] == optarg;
        const std::string typed = scan[optind - (separateValue ? 2 : 1)];
        switch (c) {
        case kSimulate:
            options.simulate = true;
            if (optarg != nullptr) {
                options.statePath = optarg;
                if (options.statePath.empty())
                    refuse("--simulate= needs a file name");
            }
            break;
        case kTraceLines:
            options.traceLinesPath = optarg;
            if (options.traceLinesPath.empty())
                refuse("--trace-lines needs a file name");
            break;
        case 'h':
        case kHelp:
            options.help = true;
            break;
        case kVersion:
            options.version = true;
            break;
        case kToolkitValued:
        case kToolkitFlag:
            // Left for the toolkit as it was typed.
            kept.push_back(scan[optind - (separateValue ? 2 : 1)]);
            if (separateValue)
                kept.push_back(scan[optind - 1]);
            break;
        case ':':
            refuse((optopt == kTraceLines ? std::string("--trace-lines needs a file name")
                                          : typed + " needs a value"));
            break;
        default:
            refuse("unknown option '" + typed + "'");
            break;
        }
    }
    // One file at most: the window holds one image.
    for (int i = optind; i < argc; ++i) {
        const std::string word = scan[static_cast<std::size_t>(i)];
        if (options.file.empty() && !word.empty())
            options.file = word;
        else
            refuse("unexpected argument '" + word + "'");
    }
    argc = static_cast<int>(kept.size());
    for (int i = 0; i < argc; ++i)
        argv[i] = kept[static_cast<std::size_t>(i)];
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
