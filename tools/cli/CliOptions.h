// The command line of tarvik-cli: options anywhere before or after the command, "--" ends
// them.
#pragma once

#include "formats/ImageFile.h"
#include "isp/Adapters.h"
#include "tools/cli/SerialNumber.h"
#include "tools/cli/SessionOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class Command {
    None,
    Info,
    Erase,
    Blank,
    Write,
    Verify,
    Read,
    EepromRead,
    EepromWrite,
    EepromVerify,
    Lock,
    FuseFstrt, // a fuse written: by name on or off, or the fuse byte as a value
    FuseRead,
    FuseByte, // fuse low|high VALUE on a part with two fuse bytes, guarded
    Probe,
    Parts,
    Adapters,
    Session, // avrdude's command line: its -U operations in one session
};

struct CliOptions {
    Command command = Command::None;
    std::string file;                  // write, verify, read, eeprom read/write/verify; "-"
                                       // is the standard input or output
    std::string eepromFile;            // write --eeprom FILE: the EEPROM's file, after the flash
    bool flashOnly = false;            // write --flash-only: an ELF file's EEPROM data left
    int lockMode = 0;                  // lock: 2 or 3
    bool fstrtOn = false;              // fuse fstrt on|off
    std::string fuseName;              // fuse NAME on|off: the bit's name in lower case
    std::optional<unsigned> fuseValue; // fuse VALUE: the part's fuse byte
    bool fuseHigh = false;             // fuse high VALUE (else low)
    bool keepEeprom = false;           // write --keep-eeprom
    std::string part = "auto";         // --part: a name or short id of the parts table, or auto

    int lpt = 1;            // LPT1 to LPT3: the first of ports
    std::vector<int> ports; // --port 1,2,3: a station's ports, each written at once
    bool loop = false;      // --loop: a jig, one chip after another (write)
    bool simulate = false;
    std::string statePath;      // empty: the default state file of tarvik --simulate
    std::string traceLinesPath; // with simulate: the adapter's lines as a Value Change Dump
    unsigned bitDelay = 1;
    unsigned byteDelay = 1;
    unsigned sckUs = 2;
    bool windowTiming = false;
    bool force = false;
    bool yes = false;
    bool noErase = false;
    bool noVerify = false;
    bool all = false;
    std::optional<formats::Format> format;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool version = false;

    // A programming station's write: each chip's number from a counter file, and a log line
    // per chip.
    std::optional<SerialPlacement> serial; // --serial ADDRESS:SIZE[:FORMAT]
    std::string serialFile;                // --serial-file FILE
    std::string logPath;                   // --log FILE
    std::string adapterName;               // --adapter, empty when not given
    std::string wiringText;                // --wiring, empty when not given
    // The cable the command runs on (ChooseAdapter fills it from the two above and the
    // user's adapters file), and every cable known, for probe's search.
    isp::Adapter adapter = isp::DefaultAdapter();
    std::vector<isp::Adapter> knownAdapters;

    SessionOptions session; // Session: the operations and avrdude's switches

    std::string error; // not empty when the command line is not understood
};

// "1" to "3" for LPT1 to LPT3 (also "lpt2", "LPT2"), or the kernel's device node of the
// port, /dev/parport0 for LPT1; nullopt for anything else.
std::optional<int> PortNumber(const std::string& text);

CliOptions ParseCliOptions(const std::vector<std::string>& arguments);
std::string CliUsage(const std::string& program);

} // namespace cli
