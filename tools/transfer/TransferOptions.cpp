#include "tools/transfer/TransferOptions.h"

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
    TransferOptions options;
    std::vector<std::string> words;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // "--name value" and "--name=value" alike.
        auto value = [&](const std::string& name, std::string& out) {
            if (argument == name) {
                if (i + 1 >= arguments.size())
                    return false;
                out = arguments[++i];
                return true;
            }
            out = argument.substr(name.size() + 1);
            return true;
        };
        auto is = [&](const std::string& name) {
            return argument == name || argument.rfind(name + "=", 0) == 0;
        };

        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--simulate") {
            options.simulate = true;
        } else if (is("--port")) {
            std::string text;
            if (!value("--port", text) || !ParseNumber(text, 1, 8, options.port)) {
                options.error = "--port needs an LPT number from 1 to 8";
                return options;
            }
        } else if (is("--wait")) {
            std::string text;
            if (!value("--wait", text) || !ParseNumber(text, 0, 3600, options.waitSeconds)) {
                options.error = "--wait needs a number of seconds from 0 to 3600";
                return options;
            }
        } else if (is("--trace-lines")) {
            if (!value("--trace-lines", options.traceLinesPath) || options.traceLinesPath.empty()) {
                options.error = "--trace-lines needs a file name";
                return options;
            }
        } else if (argument == "--") {
            words.insert(words.end(), arguments.begin() + static_cast<long>(i) + 1,
                         arguments.end());
            break;
        } else if (argument.size() > 1 && argument[0] == '-') {
            options.error = "unknown option '" + argument + "'";
            return options;
        } else {
            words.push_back(argument);
        }
    }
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
