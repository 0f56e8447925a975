#include "tools/cli/CliOptions.h"

#include "isp/Part.h"
#include "platform/OptionScan.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace cli {

namespace {

// Decimal, or in base 16 with or without its 0x.
std::optional<unsigned> Number(const std::string& text, unsigned lowest, unsigned highest,
                               int base = 10) {
    unsigned value = 0;
    const char* begin = text.data();
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        begin += 2;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, base);
    if (ec != std::errc() || ptr != end || text.empty() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> PortNumber(const std::string& text) {
    const std::string node = "/dev/parport";
    if (text.rfind(node, 0) == 0) {
        const auto n = Number(text.substr(node.size()), 0, 2);
        return n ? std::optional<int>(static_cast<int>(*n) + 1) : std::nullopt;
    }
    std::string digits = text;
    if (digits.size() == 4 && (digits.rfind("LPT", 0) == 0 || digits.rfind("lpt", 0) == 0))
        digits = digits.substr(3);
    const auto n = Number(digits, 1, 3);
    return n ? std::optional<int>(static_cast<int>(*n)) : std::nullopt;
}

CliOptions ParseCliOptions(const std::vector<std::string>& arguments) {
    using platform::OptionValue;
    CliOptions o;
    const std::vector<platform::KnownOption> knownOptions = {
        {"port", 0, OptionValue::Required},
        {"simulate", 0, OptionValue::Optional},
        {"trace-lines", 0, OptionValue::Required},
        {"adapter", 0, OptionValue::Required},
        {"wiring", 0, OptionValue::Required},
        {"serial", 0, OptionValue::Required},
        {"serial-file", 0, OptionValue::Required},
        {"log", 0, OptionValue::Required},
        {"bit-delay", 0, OptionValue::Required},
        {"byte-delay", 0, OptionValue::Required},
        {"sck-us", 0, OptionValue::Required},
        {"part", 0, OptionValue::Required},
        {"format", 0, OptionValue::Required},
        {"eeprom", 0, OptionValue::Required},
        {"window-timing", 0, OptionValue::None},
        {"flash-only", 0, OptionValue::None},
        {"force", 0, OptionValue::None},
        {"yes", 0, OptionValue::None},
        {"keep-eeprom", 0, OptionValue::None},
        {"no-erase", 0, OptionValue::None},
        {"no-verify", 0, OptionValue::None},
        {"all", 0, OptionValue::None},
        {"loop", 0, OptionValue::None},
        {"quiet", 'q', OptionValue::None},
        {"verbose", 'v', OptionValue::None},
        {"help", 'h', OptionValue::None},
        {"version", 0, OptionValue::None},
    };
    std::vector<std::string> words;
    o.error = platform::ScanOptions(
        arguments, knownOptions,
        [&o](const platform::ScannedOption& option) {
            const std::string name = option.known->longName;
            const std::string& value = option.value;
            std::string error;
            auto delay = [&](unsigned& target, unsigned lowest, unsigned highest) {
                if (const auto n = Number(value, lowest, highest))
                    target = *n;
                else
                    error = "--" + name + " takes a whole number from " + std::to_string(lowest) +
                            " to " + std::to_string(highest) + ", not '" + value + "'";
            };
            if (name == "port") {
                // One port, or a station's several: 1,2,3.
                o.ports.clear();
                std::stringstream listed(value);
                std::string one;
                while (error.empty() && std::getline(listed, one, ',')) {
                    const auto n = PortNumber(one);
                    if (!n)
                        error = "--port takes 1, 2 or 3 (LPT1 to LPT3) or /dev/parport0 to "
                                "/dev/parport2, not '" +
                                one + "'";
                    else if (std::find(o.ports.begin(), o.ports.end(), *n) != o.ports.end())
                        error = "--port names LPT" + std::to_string(*n) + " twice";
                    else
                        o.ports.push_back(*n);
                }
                if (error.empty() && o.ports.empty())
                    error = "--port takes 1, 2 or 3 (LPT1 to LPT3) or /dev/parport0 to "
                            "/dev/parport2, not '" +
                            value + "'";
                if (error.empty())
                    o.lpt = o.ports.front();
            } else if (name == "simulate") {
                o.simulate = true;
                if (option.hasValue) {
                    o.statePath = value;
                    if (value.empty())
                        error = "--simulate= needs a file name";
                }
            } else if (name == "trace-lines") {
                o.traceLinesPath = value;
                if (value.empty())
                    error = "--trace-lines needs a file name";
            } else if (name == "serial") {
                SerialPlacement placement;
                error = ParseSerialPlacement(value, placement);
                if (error.empty())
                    o.serial = placement;
            } else if (name == "serial-file" || name == "log") {
                (name == "log" ? o.logPath : o.serialFile) = value;
                if (value.empty())
                    error = "--" + name + " needs a file name";
            } else if (name == "adapter") {
                o.adapterName = value;
                if (value.empty())
                    error = "--adapter needs the name of an adapter ('tarvik-cli adapters' lists "
                            "them)";
            } else if (name == "wiring") {
                o.wiringText = value;
                if (value.empty())
                    error = "--wiring needs a wiring such as reset=9,sck=6,mosi=7,miso=10";
            } else if (name == "bit-delay") {
                delay(o.bitDelay, 1, 10);
            } else if (name == "byte-delay") {
                delay(o.byteDelay, 1, 10);
            } else if (name == "sck-us") {
                delay(o.sckUs, 0, 1000);
            } else if (name == "part") {
                o.part = value;
                if (value != "auto" && isp::FindPart(value) == nullptr)
                    error = "--part takes a part of Tarvik's table (tarvik-cli parts lists them) "
                            "or auto, not '" +
                            value + "'";
            } else if (name == "format") {
                o.format = formats::ParseFormatName(value);
                if (!o.format || *o.format == formats::Format::Elf)
                    error = "--format takes ihex, srec or binary, not '" + value + "'";
            } else if (name == "eeprom") {
                o.eepromFile = value;
                if (value.empty())
                    error = "--eeprom needs a file name";
            } else if (name == "window-timing") {
                o.windowTiming = true;
            } else if (name == "flash-only") {
                o.flashOnly = true;
            } else if (name == "force") {
                o.force = true;
            } else if (name == "yes") {
                o.yes = true;
            } else if (name == "keep-eeprom") {
                o.keepEeprom = true;
            } else if (name == "no-erase") {
                o.noErase = true;
            } else if (name == "no-verify") {
                o.noVerify = true;
            } else if (name == "all") {
                o.all = true;
            } else if (name == "loop") {
                o.loop = true;
            } else if (name == "quiet") {
                o.quiet = true;
            } else if (name == "verbose") {
                o.verbose = true;
            } else if (name == "help") {
                o.help = true;
            } else if (name == "version") {
                o.version = true;
            }
            return error;
        },
        words);
    if (!o.error.empty() || o.help || o.version)
        return o;
    if (!o.adapterName.empty() && !o.wiringText.empty()) {
        o.error = "--adapter and --wiring cannot go together: one names a cable, the other "
                  "describes one";
        return o;
    }
    if (!o.traceLinesPath.empty() && !o.simulate) {
        o.error = "--trace-lines goes with --simulate only";
        return o;
    }

    if (words.empty()) {
        o.error = "no command given";
        return o;
    }
    const std::string& c = words[0];
    std::size_t wanted = 1;
    if (c == "adapters") {
        o.command = Command::Adapters;
    } else if (c == "info" || c == "erase" || c == "blank" || c == "probe" || c == "parts") {
        o.command = c == "info"    ? Command::Info
                    : c == "erase" ? Command::Erase
                    : c == "blank" ? Command::Blank
                    : c == "parts" ? Command::Parts
                                   : Command::Probe;
    } else if (c == "write" || c == "verify" || c == "read") {
        o.command = c == "write" ? Command::Write : c == "verify" ? Command::Verify : Command::Read;
        wanted = 2;
        if (words.size() < 2) {
            o.error = c + " needs a file";
            return o;
        }
        o.file = words[1];
    } else if (c == "eeprom") {
        wanted = 3;
        const std::string what = words.size() > 1 ? words[1] : "";
        if (what == "read")
            o.command = Command::EepromRead;
        else if (what == "write")
            o.command = Command::EepromWrite;
        else if (what == "verify")
            o.command = Command::EepromVerify;
        else {
            o.error = "eeprom takes read, write or verify and a file";
            return o;
        }
        if (words.size() < 3) {
            o.error = "eeprom " + what + " needs a file";
            return o;
        }
        o.file = words[2];
    } else if (c == "lock") {
        wanted = 2;
        o.command = Command::Lock;
        if (words.size() < 2 || (words[1] != "2" && words[1] != "3")) {
            o.error = "lock takes the lock mode to reach: 2 (no more programming) or 3 (no "
                      "reading either)";
            return o;
        }
        o.lockMode = words[1] == "2" ? 2 : 3;
    } else if (c == "fuse") {
        // fuse read; fuse NAME on|off (one bit by the part's name for it); fuse VALUE (the
        // part's fuse byte, 0x00 to 0xFF).
        o.command = Command::FuseFstrt;
        const std::string what = words.size() > 1 ? words[1] : "";
        if (what == "read") {
            o.command = Command::FuseRead;
            wanted = 2;
        } else if ((what == "low" || what == "high") && words.size() >= 3 &&
                   Number(words[2], 0, 255, 16)) {
            // fuse low|high VALUE: a byte of the two an ATmega has, guarded.
            o.command = Command::FuseByte;
            o.fuseHigh = what == "high";
            o.fuseValue = *Number(words[2], 0, 255, 16);
            wanted = 3;
        } else if (words.size() == 2 && Number(what, 0, 255, 16)) {
            o.fuseValue = *Number(what, 0, 255, 16);
            wanted = 2;
        } else if (words.size() >= 3 && !what.empty() && (words[2] == "on" || words[2] == "off")) {
            wanted = 3;
            for (char ch : what)
                o.fuseName += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
            o.fstrtOn = words[2] == "on";
        } else {
            o.error = "fuse takes read, a fuse bit's name and on or off (fuse fstrt on), the "
                      "fuse byte in hexadecimal (fuse 0xDF), or low or high and the byte of a "
                      "part with two (fuse high 0xD9)";
            return o;
        }
    } else {
        o.error = "unknown command '" + c + "'";
        return o;
    }
    if (words.size() > wanted) {
        o.error = "unexpected argument '" + words[wanted] + "'";
        return o;
    }

    // Options that mean something to one command only are refused elsewhere, so that a
    // typo in a Makefile does not silently do something else.
    const bool writes = o.command == Command::Write || o.command == Command::EepromWrite;
    if (o.noErase && o.command != Command::Write)
        o.error = "--no-erase goes with write only";
    else if ((!o.eepromFile.empty() || o.flashOnly) && o.command != Command::Write)
        o.error = std::string(o.flashOnly ? "--flash-only" : "--eeprom") + " goes with write only";
    else if (o.eepromFile == "-" && o.file == "-")
        o.error = "one of FILE and --eeprom's FILE2 may be - (the standard input), not both";
    else if (!o.eepromFile.empty() && o.flashOnly)
        o.error = "--eeprom FILE and --flash-only say opposite things: give one of them";
    else if (o.noVerify && !writes)
        o.error = "--no-verify goes with write and eeprom write only";
    else if (o.all && o.command != Command::Read)
        o.error = "--all goes with read only";
    else if (o.keepEeprom && o.command != Command::Write)
        o.error = "--keep-eeprom goes with write only";
    else if (o.keepEeprom && o.noErase)
        o.error = "--keep-eeprom goes with an erase: without one (--no-erase) the EEPROM is kept "
                  "anyway";
    else if (o.yes && o.command != Command::Lock && o.command != Command::FuseByte)
        o.error = "--yes goes with lock only, and with fuse low|high";
    else if (o.serial && o.serialFile.empty())
        o.error = "--serial needs --serial-file, the counter its numbers come from";
    else if (!o.serialFile.empty() && !o.serial)
        o.error = "--serial-file goes with --serial, which says where the number goes";
    else if (o.serial && o.command != Command::Write)
        o.error = "--serial goes with write only";
    else if (o.serial && o.noVerify)
        o.error = "--serial needs the verify: a number is used up only by a chip that verified";
    else if (!o.logPath.empty() && o.command != Command::Write)
        o.error = "--log goes with write only";
    else if (o.loop && o.command != Command::Write)
        o.error = "--loop goes with write only";
    else if (o.ports.size() > 1 && o.command != Command::Write)
        o.error = "several ports go with write only";
    else if (o.command == Command::Lock && !o.yes)
        o.error = "lock " + std::to_string(o.lockMode) +
                  " needs --yes: only a chip erase undoes it, and the erase clears the flash "
                  "and the EEPROM";
    return o;
}

std::string CliUsage(const std::string& program) {
    return "Usage: " + program +
           " [OPTIONS] COMMAND [ARGS]\n"
           "Programs an Atmel AT90S8535, or another chip of its family (tarvik-cli parts), "
           "through\n"
           "the programming adapter on a PC parallel port.\n"
           "\n"
           "Commands:\n"
           "  info                  the port, the chip's signature, and what its part tells: lock\n"
           "                        mode, fuses, calibration byte\n"
           "  erase                 chip erase: flash and EEPROM to 0xFF, lock bits cleared\n"
           "  blank                 check that the whole flash reads 0xFF\n"
           "  write FILE            erase, write FILE into the flash, verify; an ELF file's\n"
           "                        EEPROM data after it\n"
           "  verify FILE           compare the flash with FILE\n"
           "  read FILE             the whole flash into FILE (trailing 0xFF left out)\n"
           "  eeprom read FILE      the whole EEPROM into FILE\n"
           "  eeprom write FILE     write FILE into the EEPROM (changed bytes only), verify\n"
           "  eeprom verify FILE    compare the EEPROM with FILE\n"
           "  lock 2|3              program the lock bits: mode 2 stops programming, mode 3\n"
           "                        reading too; only erase undoes it (needs --yes)\n"
           "  fuse fstrt on|off     program or unprogram the FSTRT (short start-up) fuse;\n"
           "                        any fuse bit by the part's name for it (fuse boden on)\n"
           "  fuse VALUE            write the part's fuse byte (hexadecimal, 0x00 to 0xFF)\n"
           "  fuse low|high VALUE   an ATmega's low or high fuse byte: read three times and\n"
           "                        compared first, the bits that change shown, read back;\n"
           "                        a disabled reset pin or a clock the board may lack\n"
           "                        needs --yes, a change of SPIEN is refused\n"
           "  fuse read             the part's fuse bits by name, with their meaning\n"
           "  parts                 the chips Tarvik knows: name, signature, flash, EEPROM\n"
           "  probe                 check the port, the adapter and the chip step by step; when\n"
           "                        nothing answers, try every adapter and name the one that does\n"
           "  adapters              the adapters known: the table and yours\n"
           "\n"
           "Files are read as Intel HEX, Motorola S-records or ELF (avr-gcc's .elf: the flash\n"
           "and its .eeprom section) by their content, and as raw binary only when named .bin\n"
           "or .raw or given --format binary. Files are written as Intel HEX, or as binary\n"
           "(.bin, .raw) or S-records (.srec, .s19, .mot) by name. FILE - is the standard\n"
           "input (raw binary needs --format binary there) or the standard output.\n"
           "\n"
           "Options:\n"
           "  --port N              LPT1 to LPT3 (N = 1 to 3), or /dev/parport0 to 2 (default 1)\n"
           "  --port 1,2,3          write: the chips on several ports at once, one line each\n"
           "  --adapter NAME        the programming cable, by name (default: the one your\n"
           "                        adapters file names, else tarvik)\n"
           "  --wiring W            a cable of your own: "
           "reset=~4,sck=3,mosi=2,miso=10,vcc=5,buff=6\n"
           "                        (DB-25 pins; ~ for an inverted line; vcc high, buff low while\n"
           "                        programming)\n"
           "  --simulate[=STATE]    the simulated PC of tarvik --simulate and its chip state\n"
           "  --trace-lines FILE    with --simulate: every change of the adapter's lines into\n"
           "                        FILE, as a Value Change Dump for a waveform viewer\n"
           "  --bit-delay F         slows the bit clock by F (1 to 10, default 1)\n"
           "  --byte-delay F        the wait for a written byte is F x (the part's longest write\n"
           "                        time and 2 ms), 11 ms on an AT90S8535 (1 to 10, default 1)\n"
           "  --sck-us N            half period of the bit clock in microseconds (default 2,\n"
           "                        for a chip clocked at 1 MHz or more; 0 as fast as the port)\n"
           "  --window-timing       exactly the window's timing (slow; no read-back polling)\n"
           "  --format F            ihex, srec or binary: the format of FILE, whatever its name\n"
           "  --part NAME|auto      the chip (a name or short id of 'tarvik-cli parts'); auto,\n"
           "                        the default, takes the part the signature names\n"
           "  --force               go on with a chip whose signature is not the --part's\n"
           "  --yes                 confirm lock, or a fuse that can lock the chip out\n"
           "  --eeprom FILE2        write: FILE2 into the EEPROM after the flash, verified\n"
           "  --flash-only          write: leave an ELF file's EEPROM data unwritten\n"
           "  --no-erase            write: do not erase first\n"
           "  --keep-eeprom         write: the EEPROM keeps its bytes through the erase (by\n"
           "                        EESAVE where the part has it, else saved and written back)\n"
           "  --no-verify           write, eeprom write: do not verify\n"
           "  --all                 read: keep the trailing 0xFF bytes\n"
           "  --serial ADDRESS:SIZE[:FORMAT]\n"
           "                        write: the next number of --serial-file into the EEPROM\n"
           "                        at ADDRESS (flash@ADDRESS: the flash) as SIZE bytes, FORMAT\n"
           "                        le (default), be, dec or hex; used up once it verified\n"
           "  --serial-file FILE    the counter: the next number, in decimal (1 if missing)\n"
           "  --log FILE            write: one JSON line per chip appended to FILE\n"
           "  --loop                write: a jig; wait for a chip, write it, wait for it to be\n"
           "                        taken out, then for the next, until Ctrl+C\n"
           "  -q, --quiet           no progress and no summary, only errors and warnings\n"
           "  -v, --verbose         the port, the adapter, the timing and the polling in detail\n"
           "  -h, --help            this text\n"
           "  --version             the version and the copyright\n"
           "\n"
           "avrdude's command line: " +
           program +
           " -p PART -c CABLE -P PORT -U memtype:op:filename[:format] ...\n"
           "runs every -U in the order given in one session (" +
           program +
           " -p 8535 --help says more):\n"
           "  -p PART  -c CABLE  -P PORT  -U M:O:F[:T]  -e erase  -D no erase  -V no verify\n"
           "  -F force  -n write nothing  -B half period  -i bit delay  -E reset|noreset\n"
           "  -C adapters file  -l log file  -q -v (twice: more)  -x refused\n"
           "\n"
           "Your own adapters: $XDG_CONFIG_HOME/tarvik/adapters.conf (default ~/.config), one\n"
           "'NAME = WIRING' per line, 'default = NAME' for the adapter used without --adapter,\n"
           "'#' for comments.\n"
           "\n"
           "Exit status:\n"
           "  0    done\n"
           "  1    the chip or a verify disagreed (signature, blank check, verify, a write that\n"
           "       did not read back, a locked chip)\n"
           "  2    usage or file error\n"
           "  3    port or adapter problem (the port cannot be had, nothing answers)\n"
           "  130  interrupted (SIGINT): stopped at the next instruction, the chip released\n"
           "       (SIGTERM 143, SIGHUP 129, a closed output 141, the same way)\n";
}

} // namespace cli
