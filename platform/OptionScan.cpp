#include "platform/OptionScan.h"

#include <getopt.h>

namespace platform {

namespace {

constexpr int kLongBase = 256; // getopt_long's value for the long option at index i

int HasArgument(OptionValue value) {
    return value == OptionValue::Required   ? required_argument
           : value == OptionValue::Optional ? optional_argument
                                            : no_argument;
}

std::string Spelling(const KnownOption& option) {
    return option.longName != nullptr ? std::string("--") + option.longName
                                      : std::string("-") + option.shortName;
}

} // namespace

std::string ScanOptions(const std::vector<std::string>& arguments,
                        const std::vector<KnownOption>& knownOptions,
                        const std::function<std::string(const ScannedOption&)>& each,
                        std::vector<std::string>& words) {
    // getopt_long reorders what it is given: it works on copies.
    std::vector<std::string> copies;
    copies.reserve(arguments.size() + 1);
    copies.emplace_back("program");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    // ':' first: a missing value is told from an unknown option.
    std::string shortOptions = ":";
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < knownOptions.size(); ++i) {
        const KnownOption& entry = knownOptions[i];
        if (entry.shortName != 0) {
            shortOptions += entry.shortName;
            // A short option's optional value is only ever given with its long name.
            if (entry.value == OptionValue::Required)
                shortOptions += ':';
        }
        if (entry.longName != nullptr)
            longOptions.push_back({entry.longName, HasArgument(entry.value), nullptr,
                                   kLongBase + static_cast<int>(i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});

    optind = 0; // a fresh scan: getopt_long keeps its place between calls otherwise
    opterr = 0;
    words.clear();
    for (;;) {
        const int c =
            getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (c == -1)
            break;
        // What the user typed, for the refusals: the argument getopt_long has just passed.
        const std::string typed = optind > 0 && optind <= argc && argv[optind - 1] != nullptr
                                      ? std::string(argv[optind - 1])
                                      : std::string();
        if (c == ':' || c == '?') {
            const KnownOption* known = nullptr;
            for (std::size_t i = 0; i < knownOptions.size(); ++i)
                if ((optopt != 0 && optopt == knownOptions[i].shortName) ||
                    optopt == kLongBase + static_cast<int>(i))
                    known = &knownOptions[i];
            if (c == ':')
                return (known != nullptr
                            ? (optopt < kLongBase ? std::string("-") + static_cast<char>(optopt)
                                                  : Spelling(*known))
                            : typed) +
                       " needs a value";
            if (known != nullptr && optopt >= kLongBase)
                return Spelling(*known) + " takes no value";
            if (optopt != 0 && optopt < kLongBase)
                return "unknown option '-" + std::string(1, static_cast<char>(optopt)) + "'";
            const std::size_t equals = typed.find('=');
            return "unknown option '" + typed.substr(0, equals) + "'";
        }
        const KnownOption* entry = nullptr;
        std::string spelling;
        if (c >= kLongBase) {
            entry = &knownOptions[static_cast<std::size_t>(c - kLongBase)];
            spelling = Spelling(*entry);
        } else {
            for (const KnownOption& s : knownOptions)
                if (s.shortName == c)
                    entry = &s;
            spelling = std::string("-") + static_cast<char>(c);
        }
        const ScannedOption scanned{entry, spelling, optarg != nullptr ? optarg : "",
                                    optarg != nullptr};
        if (std::string reason = each(scanned); !reason.empty())
            return reason;
    }
    for (int i = optind; i < argc; ++i)
        words.emplace_back(argv[i]);
    return {};
}

} // namespace platform
