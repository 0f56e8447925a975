#include "tools/transfer/TransferOptions.h"

#include "platform/OptionScan.h"

#include <charconv>

namespace {

// A whole decimal number within [low, high], or nothing.
bool ParseNumber(const std::string& text, int low, int high, int& value) {
    int parsed = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc() || ptr != end || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

} // namespace

TransferOptions ParseTransferOptions(const std::vector<std::string>& arguments) {
    using platform::OptionValue;
    TransferOptions options;
    const std::vector<platform::KnownOption> knownOptions = {
        {"help", 'h', OptionValue::None},   {"version", 0, OptionValue::None},
        {"simulate", 0, OptionValue::None}, {"port", 0, OptionValue::Required},
        {"wait", 0, OptionValue::Required}, {"trace-lines", 0, OptionValue::Required},
    };
    std::vector<std::string> words;
    options.error = platform::ScanOptions(
        arguments, knownOptions,
        [&options](const platform::ScannedOption& option) -> std::string {
            const std::string name = option.known->longName;
            if (name == "help")
                options.help = true;
            else if (name == "version")
                options.version = true;
            else if (name == "simulate")
                options.simulate = true;
            else if (name == "port" && !ParseNumber(option.value, 1, 8, options.port))
                return "--port needs an LPT number from 1 to 8";
            else if (name == "wait" && !ParseNumber(option.value, 0, 3600, options.waitSeconds))
                return "--wait needs a number of seconds from 0 to 3600";
            else if (name == "trace-lines" && (options.traceLinesPath = option.value).empty())
                return "--trace-lines needs a file name";
            return {};
        },
        words);
    if (!options.error.empty())
        return options;
    if (options.help || options.version)
        return options;

    if (words.empty()) {
        options.error = "say send or receive, and which file";
        return options;
    }
    if (words[0] == "send") {
        options.command = TransferOptions::Command::Send;
    } else if (words[0] == "receive") {
        options.command = TransferOptions::Command::Receive;
    } else {
        options.error = "unknown command '" + words[0] + "' (send or receive)";
        return options;
    }
    if (words.size() != 2) {
        options.error =
            words.size() < 2 ? "which file? " + words[0] + " needs one FILE" : "one FILE only";
        return options;
    }
    options.file = words[1];
    // No file has an empty name: said now, before the other PC is asked to send anything.
    if (options.file.empty()) {
        options.error = words[0] + " needs a FILE, not an empty name";
        return options;
    }
    if (options.simulate && options.port > 2)
        options.error = "the simulated PC has LPT1 and LPT2 only";
    // A real port's lines are not ours to watch.
    if (!options.simulate && !options.traceLinesPath.empty())
        options.error = "--trace-lines works with --simulate only";
    return options;
}

std::string TransferUsage(const std::string& program) {
    return "Usage: " + program +
           " [OPTIONS] send FILE\n"
           "       " +
           program +
           " [OPTIONS] receive FILE\n"
           "\n"
           "Sends FILE to, or receives FILE from, another PC joined to this one by a nibble\n"
           "cable between the two parallel ports. Start the receiving side first and the\n"
           "sending side within a second (or give the receiver --wait). The receiver writes\n"
           "the contents to its own FILE, whatever the file was called on the sender.\n"
           "\n"
           "Options:\n"
           "  --port N       the parallel port LPTN to use (default 1)\n"
           "  --wait SECONDS keep offering the set-up for up to SECONDS while the other PC\n"
           "                 is not ready yet (default 0: one attempt of one second)\n"
           "  --simulate     run both PCs in this process on a simulated PC whose LPT1 and\n"
           "                 LPT2 are joined by the cable: LPTN does what you asked, and a\n"
           "                 second thread serves the other end, receiving into a temporary\n"
           "                 file that is compared with FILE afterwards (send), or sending a\n"
           "                 temporary file of 5000 test bytes (receive)\n"
           "  --trace-lines FILE\n"
           "                 with --simulate: write every change of the cable's lines (D0-D4\n"
           "                 of LPT1 and of LPT2) to FILE as a Value Change Dump, for\n"
           "                 GTKWave or PulseView\n"
           "  --help         show this text\n"
           "  --version      show the version and the copyright\n"
           "\n"
           "FILE to send must be a regular file. A received file is kept under a temporary\n"
           "name beside FILE until its last byte is in; a transfer that fails leaves FILE as\n"
           "it was.\n"
           "\n"
           "Exit status: 0 when the file went across, 1 when the transfer failed, 2 when\n"
           "the command line was not understood, 130 or 143 when SIGINT or SIGTERM ended\n"
           "it (its temporary files removed). Set TARVIK_TRACE=1 to see the port layer's\n"
           "diagnostic lines.\n";
}
