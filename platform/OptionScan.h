// A command line read with the C library's getopt_long, as the standard tools read theirs:
// options before, between and after the words, "--name value" and "--name=value", a unique
// beginning of a long name for the name, short options run together (-qv), "--" ending the
// options, "-" a word. What the program does with each option is its own; the refusals of
// what getopt_long does not understand are said the same way in every program.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class OptionValue { None, Required, Optional };

struct KnownOption {
    const char* longName; // "port" for --port; nullptr for a short option alone
    char shortName;       // 'q' for -q; 0 for a long option alone
    OptionValue value;
};

// The option as the user meant it: its spelling in messages ("--port", "-q"), its value
// (empty without one) and whether one was given (for OptionValue::Optional).
struct ScannedOption {
    const KnownOption* known;
    std::string spelling;
    std::string value;
    bool hasValue;
};

// Calls each for every option in the order given, until it returns a reason to stop. The
// words that are no option, in order, into words; the reason the line is refused, or empty.
std::string ScanOptions(const std::vector<std::string>& arguments,
                        const std::vector<KnownOption>& knownOptions,
                        const std::function<std::string(const ScannedOption&)>& each,
                        std::vector<std::string>& words);

} // namespace platform
