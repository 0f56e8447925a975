#include "platform/startup/PlatformOptions.h"

#include "platform/XdgFolders.h"
#include "res/Version.h"

#include <cstdlib>
#include <cstring>

PlatformOptions ParsePlatformOptions(int& argc, char** argv) {
    PlatformOptions options;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--simulate") {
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
            argv[kept++] = argv[i];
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
           " [--simulate[=STATE] [--trace-lines FILE]] [--help] [--version]\n"
           "In-system programmer for the Atmel AT90S8535 on a PC parallel port.\n"
           "\n"
           "  --simulate[=STATE]  run on a simulated PC: LPT1 at 0x378 with the programming\n"
           "                      adapter and an AT90S8535; the chip's flash and lock bits are\n"
           "                      kept in STATE (an Intel HEX file and STATE.state),\n"
           "                      by default " +
           DefaultChipStatePath() +
           "\n"
           "  --trace-lines FILE  with --simulate: write every change of the adapter's\n"
           "                      RESET, SCK, MOSI and MISO lines to FILE as a Value Change\n"
           "                      Dump, for GTKWave or PulseView\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/" +
           programName + ".INI (default ~/.config). F1 opens the user guide.\n";
}

std::string VersionText(const std::string& programName) {
    const res::VersionInfo& v = res::kVersion;
    std::string text = programName + " " + std::to_string(v.fileVersion[0]) + "." +
                       std::to_string(v.fileVersion[1]) + "." + std::to_string(v.fileVersion[2]) +
                       "." + std::to_string(v.fileVersion[3]) + "\n";
    text += std::string("FileVersion: ") + v.fileVersionText + "\n";
    text += std::string("ProductVersion: ") + v.productVersionText + "\n";
    text += std::string("FileDescription: ") + v.fileDescription + "\n";
    text += std::string("InternalName: ") + v.internalName + "\n";
    text += std::string("OriginalFilename: ") + v.originalFilename + "\n";
    text += std::string("ProductName: ") + v.productName + "\n";
    return text;
}

std::string DefaultChipStatePath() {
    return platform::XdgFolder("XDG_STATE_HOME", ".local/state") + "/tarvik/chip.hex";
}
