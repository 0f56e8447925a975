#include "tools/cli/AvrdudeOptions.h"

#include "isp/Part.h"
#include "tools/cli/SerialNumber.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <getopt.h>

namespace cli {

namespace {

constexpr const char* kCommands[] = {"info",   "erase", "blank", "write", "verify", "read",
                                     "eeprom", "lock",  "fuse",  "probe", "parts"};
// The letters of avrdude's options that tarvik-cli's own syntax has no use for.
constexpr const char* kAvrdudeLetters = "pcPUeDVFnBiECltxbOusA";

// The long options both syntaxes share: the simulated PC and the window's timing.
enum LongOption {
    kSimulate = 256,
    kTraceLines,
    kWindowTiming,
    kByteDelay,
    kHelp,
    kVersion,
    kSerial,
    kSerialFile,
    kLog,
};

const option kLongOptions[] = {
    {"simulate", optional_argument, nullptr, kSimulate},
    {"trace-lines", required_argument, nullptr, kTraceLines},
    {"window-timing", no_argument, nullptr, kWindowTiming},
    {"byte-delay", required_argument, nullptr, kByteDelay},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"serial", required_argument, nullptr, kSerial},
    {"serial-file", required_argument, nullptr, kSerialFile},
    {"log", required_argument, nullptr, kLog},
    {nullptr, 0, nullptr, 0},
};

// avrdude's -B: microseconds (a decimal number, "us" after it allowed), or a frequency in
// Hz, kHz or MHz, whose half period it is; rounded up to whole microseconds.
std::optional<unsigned> HalfPeriod(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !(value >= 0.0))
        return std::nullopt;
    const std::string unit = end;
    double microseconds = -1.0;
    if (unit.empty() || unit == "us")
        microseconds = value;
    else if (value > 0.0 && (unit == "Hz" || unit == "kHz" || unit == "MHz"))
        microseconds = 1e6 / (value * (unit == "Hz" ? 1.0 : unit == "kHz" ? 1e3 : 1e6)) / 2.0;
    if (microseconds < 0.0 || microseconds > 1000.0)
        return std::nullopt;
    return static_cast<unsigned>(std::ceil(microseconds - 1e-9));
}

std::optional<unsigned> Whole(const std::string& text, unsigned highest) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || text[0] == '-' || value > highest)
        return std::nullopt;
    return static_cast<unsigned>(value);
}

} // namespace

bool LooksLikeAvrdude(const std::vector<std::string>& arguments) {
    bool avrdude = false;
    for (const std::string& argument : arguments) {
        if (argument == "--")
            break;
        for (const char* command : kCommands)
            if (argument == command)
                return false;
        if (argument.size() >= 2 && argument[0] == '-' && argument[1] != '-' &&
            (std::strchr(kAvrdudeLetters, argument[1]) != nullptr || argument == "-qq" ||
             argument == "-vv"))
            avrdude = true;
    }
    return avrdude;
}

std::string AvrdudeAdapter(const std::string& name, CliOptions& options) {
    // A name of the adapters table or of the user's adapters file: the choice of the cable,
    // made with the rest of tarvik-cli's, says which it is not.
    options.adapterName = name;
    return {};
}

CliOptions ParseAvrdudeOptions(const std::vector<std::string>& arguments) {
    CliOptions o;
    o.command = Command::Session;
    std::vector<std::string> copies;
    copies.reserve(arguments.size() + 1);
    copies.emplace_back("tarvik-cli");
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : copies)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    unsigned halfPeriod = o.sckUs;
    unsigned bitDelay = 0;
    int quiet = 0;
    bool listParts = false;
    bool listAdapters = false;
    optind = 0; // a fresh scan: the parser keeps its place between calls
    opterr = 0;
    // '+' would stop at the first word; avrdude, like GNU tools, takes options after
    // words too, and a word of its own is an error below.
    const char* shortOptions = ":p:c:P:U:eDVFnB:i:qvE:C:l:x:b:tOusAh";
    for (int c; o.error.empty() &&
                (c = getopt_long(argc, argv.data(), shortOptions, kLongOptions, nullptr)) != -1;) {
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
        case 'p':
            if (value == "?") {
                listParts = true;
            } else if (isp::FindPart(value) != nullptr) {
                o.part = value;
            } else {
                o.error =
                    "-p " + value + ": not a part Tarvik knows; -p ? lists the parts and their ids";
            }
            break;
        case 'c':
            if (value == "?")
                listAdapters = true;
            else
                o.error = AvrdudeAdapter(value, o);
            break;
        case 'P':
            if (const auto n = PortNumber(value))
                o.lpt = *n;
            else
                o.error =
                    "-P takes /dev/parport0 to /dev/parport2 or lpt1 to lpt3, not '" + value + "'";
            break;
        case 'U': {
            MemoryOperation operation;
            o.error = ParseMemoryOperation(value, operation);
            o.session.operations.push_back(operation);
            break;
        }
        case 'e':
            o.session.erase = true;
            break;
        case 'D':
            o.session.noAutoErase = true;
            break;
        case 'V':
            o.noVerify = true;
            break;
        case 'F':
            o.force = true;
            break;
        case 'n':
            o.session.noWrite = true;
            break;
        case 'B':
            if (const auto n = HalfPeriod(value))
                halfPeriod = *n;
            else
                o.error = "-B takes the bit clock's half period in microseconds (0 to 1000) "
                          "or a frequency (125kHz), not '" +
                          value + "'";
            break;
        case 'i':
            if (const auto n = Whole(value, 1000))
                bitDelay = *n;
            else
                o.error =
                    "-i takes a delay per bit in microseconds, 0 to 1000, not '" + value + "'";
            break;
        case 'q':
            ++quiet;
            break;
        case 'v':
            o.verbose = true;
            break;
        case 'E': {
            std::string rest = value;
            while (o.error.empty()) {
                const std::size_t comma = rest.find(',');
                const std::string setting = rest.substr(0, comma);
                if (setting == "reset")
                    o.session.holdReset = true;
                else if (setting == "noreset")
                    o.session.holdReset = false;
                else if (setting != "vcc" && setting != "novcc")
                    o.error = "-E takes reset, noreset, vcc or novcc, not '" + setting + "'";
                if (comma == std::string::npos)
                    break;
                rest = rest.substr(comma + 1);
            }
            break;
        }
        case 'C':
            o.session.adaptersFile = value;
            if (value.empty())
                o.error = "-C needs a file name";
            break;
        case 'l':
            o.session.logFile = value;
            if (value.empty())
                o.error = "-l needs a file name";
            break;
        case 'x':
            o.error = "-x " + value +
                      ": Tarvik's cables have no extended parameters; -x is not supported";
            break;
        case 'b':
            break; // a serial line's speed: a parallel port has none
        case 't':
            o.error = "-t: Tarvik has no terminal mode; give the operations with -U";
            break;
        case 'O':
            o.error = "-O: Tarvik does not calibrate the chip's oscillator";
            break;
        case 'u':
        case 's':
        case 'A':
            break; // switches of avrdude's own that change nothing here
        case 'h':
        case kHelp:
            o.help = true;
            break;
        case kVersion:
            o.version = true;
            break;
        case kSimulate:
            o.simulate = true;
            if (optarg != nullptr) {
                o.statePath = value;
                if (value.empty())
                    o.error = "--simulate= needs a file name";
            }
            break;
        case kTraceLines:
            o.traceLinesPath = value;
            if (value.empty())
                o.error = "--trace-lines needs a file name";
            break;
        case kWindowTiming:
            o.windowTiming = true;
            break;
        case kByteDelay:
            if (const auto n = Whole(value, 10); n && *n >= 1)
                o.byteDelay = *n;
            else
                o.error = "--byte-delay takes a whole number from 1 to 10, not '" + value + "'";
            break;
        case kSerial: {
            SerialPlacement placement;
            o.error = ParseSerialPlacement(value, placement);
            if (o.error.empty())
                o.serial = placement;
            break;
        }
        case kSerialFile:
        case kLog:
            (c == kLog ? o.logPath : o.serialFile) = value;
            if (value.empty())
                o.error = std::string(c == kLog ? "--log" : "--serial-file") + " needs a file name";
            break;
        case ':':
            o.error = (optopt != 0 ? "-" + std::string(1, static_cast<char>(optopt))
                                   : std::string(argv[optind - 1])) +
                      " needs a value";
            break;
        default:
            o.error = "unknown option '" +
                      (optopt != 0 ? "-" + std::string(1, static_cast<char>(optopt))
                                   : std::string(argv[optind - 1])) +
                      "'";
            break;
        }
    }
    if (!o.error.empty() || o.help || o.version)
        return o;
    if (optind < argc) {
        o.error = "unexpected argument '" + std::string(argv[optind]) +
                  "' (avrdude's options take every file with -U)";
        return o;
    }
    o.sckUs = halfPeriod + bitDelay;
    o.quiet = quiet >= 2;
    o.session.noProgress = quiet == 1;
    if (listParts || listAdapters) {
        o.command = listParts ? Command::Parts : Command::Adapters;
        o.session.operations.clear();
        return o;
    }
    // The station's log names the flash's file and its CRC-32, as write's line does.
    bool writesFlash = false;
    for (const MemoryOperation& operation : o.session.operations)
        if (operation.memory == "flash" && operation.op == 'w') {
            writesFlash = true;
            if (operation.format != 'm')
                o.file = operation.file;
        }
    if (!o.traceLinesPath.empty() && !o.simulate)
        o.error = "--trace-lines goes with --simulate only";
    else if (o.session.operations.empty() && !o.session.erase)
        o.error = "nothing to do: give -U memtype:op:filename[:format] or -e";
    else if (o.serial && o.serialFile.empty())
        o.error = "--serial needs --serial-file, the counter its numbers come from";
    else if (!o.serialFile.empty() && !o.serial)
        o.error = "--serial-file goes with --serial, which says where the number goes";
    else if (o.serial && !writesFlash)
        o.error = "--serial goes with a flash write: give -U flash:w:FILE";
    else if (o.serial && o.session.noWrite)
        o.error = "--serial goes with a write: -n writes no number";
    else if (o.serial && o.noVerify)
        o.error = "--serial needs the verify (no -V): a number is used up only by a chip that "
                  "verified";
    return o;
}

std::string AvrdudeUsage(const std::string& program) {
    return "Usage: " + program +
           " -p PART [-c CABLE] [-P PORT] [-U memtype:op:filename[:format]]... [OPTIONS]\n"
           "avrdude's command line: the operations of every -U in the order given, in one\n"
           "session on the chip.\n"
           "\n"
           "  -p PART     the part by its id (8535, 2313, t12, ...); -p ? lists them\n"
           "  -c CABLE    the cable by the adapters table's name (stk200, tarvik, ...) or\n"
           "              your adapters file's; -c ? lists them\n"
           "  -P PORT     /dev/parport0 to /dev/parport2, or lpt1 to lpt3\n"
           "  -U M:O:F[:T]  memory M (flash, eeprom, lock, fuse, lfuse, hfuse, efuse,\n"
           "              signature, calibration), operation O (r read into F, w write F,\n"
           "              v verify against F), file F (- the standard input or output),\n"
           "              format T: i Intel HEX, s S-records, r raw binary, e ELF, m the\n"
           "              values in F itself (0x3F,12), a by the content (the default for\n"
           "              w and v); h, d, o, b the values as text (for r; raw binary when\n"
           "              not given)\n"
           "  -e          erase the chip first\n"
           "  -D          no erase before a flash write\n"
           "  -V          no verify after a write\n"
           "  -F          go on with a signature that is not the part's\n"
           "  -n          write nothing: every write skipped, every read done\n"
           "  -B N        the bit clock's half period in microseconds (or 125kHz)\n"
           "  -i N        a delay per bit, in microseconds, added to it\n"
           "  -E reset    keep RESET active at the end (noreset, the default, lets the chip run;\n"
           "              vcc and novcc change nothing: the cable supplies no power)\n"
           "  -C FILE     an adapters file, read in place of your adapters.conf\n"
           "  -l FILE     what would go to standard error into FILE\n"
           "  -q, -qq     no progress; no summaries either\n"
           "  -v, -vv     the port, the timing and the polling in detail\n"
           "  --serial ADDRESS:SIZE[:FORMAT]  the next number of --serial-file into the\n"
           "              EEPROM (or flash@ADDRESS), written and verified with the rest; it\n"
           "              needs a -U that writes the flash, and the verify (no -V)\n"
           "  --serial-file FILE  the counter: the next number, in decimal (1 if missing)\n"
           "  --log FILE  a line of JSON per run: the chip, the file, the number, the result\n"
           "  --simulate[=STATE]  the simulated PC, as for tarvik-cli's own commands\n"
           "\n"
           "Exit status: tarvik-cli's own (see tarvik-cli --help); avrdude ends with 1 for\n"
           "any failure, tarvik-cli with 1, 2 or 3 by what failed.\n";
}

} // namespace cli
