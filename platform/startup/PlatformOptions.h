// The platform's own command-line options, taken off the command line before the toolkit
// and the program see it (the toolkit's own options are left for it):
//
//   --simulate[=STATE]   run on a simulated PC; the chip's memories are kept in STATE and
//                        STATE.state
//   --trace-lines FILE   with --simulate: the adapter's lines as a Value Change Dump
//   --help               what the options are
//   --version            the version and the copyright
//   FILE                 a hex file to open at start (after "--" also one that starts
//                        with a dash)
#pragma once

#include <string>
#include <vector>

struct PlatformOptions {
    bool simulate = false;
    std::string statePath;      // empty: the default state file
    std::string traceLinesPath; // empty: the lines are not recorded
    bool help = false;
    bool version = false;
    std::string file;  // empty: no file named
    std::string error; // not empty when an option was not understood
};

// Removes the options it knows from argv (argc follows) and leaves the toolkit's own
// options (-platform NAME, -style=NAME, ...) for the toolkit; one argument that is no option
// is the file to open, any other argument is an error.
// Needs no display and no toolkit object.
PlatformOptions ParsePlatformOptions(int& argc, char** argv);

// Arguments the toolkit did not take either (argv[0] not included).
std::vector<std::string> LeftoverArguments(int argc, char** argv);

std::string UsageText(const std::string& programName);
std::string VersionText(const std::string& programName);

// $XDG_STATE_HOME/tarvik/chip.hex, with ~/.local/state for an unset or relative variable.
std::string DefaultChipStatePath();
