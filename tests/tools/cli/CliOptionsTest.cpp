// tarvik-cli's command line: options wherever they stand, the port's two spellings, and
// every refusal a Makefile would otherwise get wrong silently. And the progress line as the
// terminal shows it.
#include "tools/cli/CliOptions.h"
#include "tools/cli/PortStations.h"
#include "tools/cli/TerminalProgress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cli::Command;
using cli::ParseCliOptions;

std::vector<std::string> Words(std::initializer_list<const char*> words) {
    return {words.begin(), words.end()};
}

TEST(CliOptions, OptionsStandBeforeOrAfterTheCommandAndDashDashEndsThem) {
    const auto o = ParseCliOptions(Words({"--simulate=/tmp/s.hex", "write", "-q", "a.hex",
                                          "--byte-delay", "3", "--sck-us=0", "--no-verify"}));
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.command, Command::Write);
    EXPECT_EQ(o.file, "a.hex");
    EXPECT_TRUE(o.simulate);
    EXPECT_EQ(o.statePath, "/tmp/s.hex");
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.byteDelay, 3u);
    EXPECT_EQ(o.sckUs, 0u);
    EXPECT_TRUE(o.noVerify);

    // Both memories in one write; "-" is a file name (the standard stream), not an option.
    const auto both = ParseCliOptions(
        Words({"write", "-", "--eeprom", "e.eep", "--window-timing", "--format=ihex"}));
    ASSERT_EQ(both.error, "");
    EXPECT_EQ(both.file, "-");
    EXPECT_EQ(both.eepromFile, "e.eep");
    EXPECT_TRUE(both.windowTiming);
    EXPECT_FALSE(both.flashOnly);
    EXPECT_TRUE(ParseCliOptions(Words({"write", "x.elf", "--flash-only"})).flashOnly);

    // getopt_long's forms: short options together, a long name by a beginning only it has.
    const auto together = ParseCliOptions(Words({"-qv", "info", "--sim=/tmp/t.hex"}));
    ASSERT_EQ(together.error, "");
    EXPECT_TRUE(together.quiet && together.verbose);
    EXPECT_EQ(together.statePath, "/tmp/t.hex");
    EXPECT_NE(ParseCliOptions(Words({"info", "--no"})).error.find("unknown option '--no'"),
              std::string::npos); // --no-erase or --no-verify: said as not understood

    const auto dash = ParseCliOptions(Words({"read", "--", "-odd-name.hex"}));
    ASSERT_EQ(dash.error, "");
    EXPECT_EQ(dash.file, "-odd-name.hex");

    const auto ee = ParseCliOptions(Words({"eeprom", "verify", "e.bin", "--format", "binary"}));
    ASSERT_EQ(ee.error, "");
    EXPECT_EQ(ee.command, Command::EepromVerify);
    EXPECT_EQ(ee.format, formats::Format::Binary);

    const auto fuse = ParseCliOptions(Words({"fuse", "fstrt", "on"}));
    EXPECT_EQ(fuse.command, Command::FuseFstrt);
    EXPECT_TRUE(fuse.fstrtOn);
    EXPECT_EQ(fuse.fuseName, "fstrt");
    EXPECT_EQ(fuse.part, "auto");

    // A bit by the part's name for it, the fuse byte as a value, the fuses read; the part by
    // a short id in any case.
    const auto bit = ParseCliOptions(Words({"--part", "AT90s4433", "fuse", "BODEN", "off"}));
    ASSERT_EQ(bit.error, "");
    EXPECT_EQ(bit.part, "AT90s4433");
    EXPECT_EQ(bit.fuseName, "boden");
    EXPECT_FALSE(bit.fstrtOn);
    const auto value = ParseCliOptions(Words({"fuse", "0xDA", "--part=t15"}));
    ASSERT_EQ(value.error, "");
    EXPECT_EQ(value.fuseValue, 0xDAu);
    EXPECT_EQ(ParseCliOptions(Words({"fuse", "read"})).command, Command::FuseRead);
    EXPECT_EQ(ParseCliOptions(Words({"parts"})).command, Command::Parts);
}

TEST(CliOptions, ThePortIsAnLptNumberOrItsDeviceNode) {
    struct Case {
        const char* text;
        int lpt; // 0: refused
    } cases[] = {
        {"1", 1}, {"3", 3}, {"LPT2", 2},          {"/dev/parport0", 1}, {"/dev/parport2", 3},
        {"0", 0}, {"4", 0}, {"/dev/parport3", 0}, {"/dev/parport", 0},  {"2x", 0}};
    for (const Case& c : cases) {
        const auto o = ParseCliOptions(Words({"--port", c.text, "info"}));
        if (c.lpt == 0) {
            EXPECT_NE(o.error.find("--port takes 1, 2 or 3"), std::string::npos) << c.text;
        } else {
            EXPECT_EQ(o.error, "") << c.text;
            EXPECT_EQ(o.lpt, c.lpt) << c.text;
        }
    }
}

TEST(CliOptions, WhatACommandDoesNotTakeIsRefused) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{}, "no command given"},
        {{"flash"}, "unknown command 'flash'"},
        {{"write"}, "write needs a file"},
        {{"write", "a", "b"}, "unexpected argument 'b'"},
        {{"eeprom", "erase", "x"}, "eeprom takes read, write or verify"},
        {{"lock", "1", "--yes"}, "lock takes the lock mode to reach"},
        {{"lock", "3"}, "lock 3 needs --yes"},
        {{"fuse", "fstrt", "maybe"}, "fuse takes read, a fuse bit's name and on or off"},
        {{"fuse", "0x1FF"}, "fuse takes read"},
        {{"info", "--part", "at90s9999"},
         "--part takes a part of Tarvik's table (tarvik-cli parts lists them) or auto, not "
         "'at90s9999'"},
        {{"parts", "x"}, "unexpected argument 'x'"},
        {{"read", "x", "--no-erase"}, "--no-erase goes with write only"},
        {{"verify", "x", "--no-verify"}, "--no-verify goes with write and eeprom write only"},
        {{"write", "x", "--all"}, "--all goes with read only"},
        {{"info", "--yes"}, "--yes goes with lock only"},
        {{"fuse", "low", "0x1FF"}, "fuse takes read"},
        {{"fuse", "high"}, "fuse takes read"},
        {{"read", "x", "--keep-eeprom"}, "--keep-eeprom goes with write only"},
        {{"write", "x", "--keep-eeprom", "--no-erase"}, "--keep-eeprom goes with an erase"},
        {{"read", "x", "--eeprom", "e.hex"}, "--eeprom goes with write only"},
        {{"verify", "x", "--flash-only"}, "--flash-only goes with write only"},
        {{"write", "x", "--eeprom", "e.hex", "--flash-only"}, "say opposite things"},
        {{"write", "-", "--eeprom", "-"}, "may be - (the standard input), not both"},
        {{"write", "x", "--eeprom"}, "--eeprom needs a value"},
        {{"write", "x", "--spec-timing"}, "unknown option '--spec-timing'"},
        {{"info", "--bit-delay", "0"}, "--bit-delay takes a whole number from 1 to 10, not '0'"},
        {{"info", "--byte-delay"}, "--byte-delay needs a value"},
        {{"read", "x", "--format", "elf"}, "--format takes ihex, srec or binary, not 'elf'"},
        {{"info", "--quiet=yes"}, "--quiet takes no value"},
        {{"info", "--simulate="}, "--simulate= needs a file name"},
        {{"info", "-x"}, "unknown option '-x'"},
        {{"info", "--trace-lines", "l.vcd"}, "--trace-lines goes with --simulate only"},
        {{"write", "x", "--serial", "0x1F0:2"}, "--serial needs --serial-file"},
        {{"write", "x", "--serial-file", "sn"}, "--serial-file goes with --serial"},
        {{"write", "x", "--serial", "0x1F0", "--serial-file", "sn"},
         "--serial takes ADDRESS:SIZE[:FORMAT]"},
        {{"eeprom", "write", "x", "--serial", "0:2", "--serial-file", "sn"},
         "--serial goes with write only"},
        {{"write", "x", "--serial", "0:2", "--serial-file", "sn", "--no-verify"},
         "--serial needs the verify"},
        {{"write", "x", "--serial-file="}, "--serial-file needs a file name"},
        {{"verify", "x", "--log", "l.jsonl"}, "--log goes with write only"},
    };
    for (const Case& c : cases) {
        const auto o = ParseCliOptions(c.words);
        EXPECT_NE(o.error.find(c.error), std::string::npos)
            << "got '" << o.error << "', wanted '" << c.error << "'";
    }
}

TEST(CliOptions, AStationsWriteTakesItsSerialNumberAndLog) {
    const auto o = ParseCliOptions(Words({"write", "a.hex", "--serial", "flash@0x1FF0:4:be",
                                          "--serial-file=sn.txt", "--log", "chips.jsonl"}));
    ASSERT_EQ(o.error, "");
    ASSERT_TRUE(o.serial);
    EXPECT_EQ(o.serial->memory, formats::Memory::Flash);
    EXPECT_EQ(o.serial->address, 0x1FF0u);
    EXPECT_EQ(o.serial->size, 4u);
    EXPECT_EQ(o.serial->encoding, cli::SerialEncoding::BigEndian);
    EXPECT_EQ(o.serialFile, "sn.txt");
    EXPECT_EQ(o.logPath, "chips.jsonl");
}

TEST(TerminalProgressLine, BarPercentageAndSecondsAsTheTerminalShowsThem) {
    using cli::TerminalProgress;
    EXPECT_EQ(TerminalProgress::Line("Writing", 52, 100, 3.14),
              "Writing   [##########          ]  52%   3.1 s");
    EXPECT_EQ(TerminalProgress::Line("Writing", 0, 8192, 0),
              "Writing   [                    ]   0%   0.0 s");
    EXPECT_EQ(TerminalProgress::Line("Verifying", 8192, 8192, 36.04),
              "Verifying [####################] 100%  36.0 s");
    // A phase with nothing to do is complete, and a count past its total stays at the end.
    EXPECT_EQ(TerminalProgress::Line("Writing", 0, 0, 0),
              "Writing   [####################] 100%   0.0 s");
    EXPECT_EQ(TerminalProgress::Line("Writing", 9000, 8192, 1),
              "Writing   [####################] 100%   1.0 s");
}

// The lines of one run, one phase under the other: each bar starts and each line ends in
// the same column.
TEST(TerminalProgressLine, ThePhasesOfARunLineUp) {
    using cli::TerminalProgress;
    std::vector<std::string> lines;
    for (const char* phase : {"Erasing", "Checking", "Writing", "Verifying", "Reading"})
        lines.push_back(TerminalProgress::Line(phase, 3, 7, 12.34));
    lines.push_back(TerminalProgress::Line("Writing", 7, 7, 0.05));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find('['), lines.front().find('[')) << line;
        EXPECT_EQ(line.size(), lines.front().size()) << line;
    }
}

} // namespace

namespace {

TEST(CliOptions, AdapterAndWiringAreTakenAndNotTogether) {
    const auto named = ParseCliOptions(Words({"--adapter", "stk200", "probe"}));
    ASSERT_EQ(named.error, "");
    EXPECT_EQ(named.adapterName, "stk200");
    const auto wired = ParseCliOptions(Words({"info", "--wiring=reset=~4,sck=3,mosi=2,miso=10"}));
    ASSERT_EQ(wired.error, "");
    EXPECT_EQ(wired.wiringText, "reset=~4,sck=3,mosi=2,miso=10");
    EXPECT_EQ(ParseCliOptions(Words({"adapters"})).command, Command::Adapters);
    EXPECT_EQ(ParseCliOptions(Words({"--adapter", "x", "--wiring", "reset=3", "info"})).error,
              "--adapter and --wiring cannot go together: one names a cable, the other "
              "describes one");
    EXPECT_EQ(ParseCliOptions(Words({"info", "--adapter"})).error, "--adapter needs a value");
}

} // namespace

namespace {

// A station's ports: a list for write, each port once; the first is the one a single run
// would use, and a later --port replaces the list, which is how each port's run is told its
// own.
TEST(CliOptionsStations, PortsAreAListForWriteEachOnce) {
    const auto three = cli::ParseCliOptions({"--port", "1,LPT3,/dev/parport1", "write", "a.hex"});
    ASSERT_EQ(three.error, "");
    EXPECT_EQ(three.ports, (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(three.lpt, 1);

    const std::vector<std::string> user = {"--port=1,2,3", "--loop", "write", "--", "-a.hex"};
    const std::vector<std::string> own = cli::PortRunArguments(user, 2);
    EXPECT_EQ(own, (std::vector<std::string>{"--port=1,2,3", "--loop", "write", "--port", "2", "--",
                                             "-a.hex"}));
    const auto portRun = cli::ParseCliOptions(own);
    ASSERT_EQ(portRun.error, "");
    EXPECT_EQ(portRun.ports, (std::vector<int>{2}));
    EXPECT_EQ(portRun.lpt, 2);
    EXPECT_TRUE(portRun.loop);
    EXPECT_EQ(portRun.file, "-a.hex");

    struct Refused {
        std::vector<std::string> words;
        const char* error;
    } refused[] = {
        {{"--port", "1,1", "write", "a.hex"}, "--port names LPT1 twice"},
        {{"--port", "1,,2", "write", "a.hex"}, "--port takes 1, 2 or 3"},
        {{"--port", "1,2", "verify", "a.hex"}, "several ports go with write only"},
        {{"--loop", "read", "a.hex"}, "--loop goes with write only"},
    };
    for (const Refused& r : refused)
        EXPECT_NE(cli::ParseCliOptions(r.words).error.find(r.error), std::string::npos)
            << r.words[1] << ": " << cli::ParseCliOptions(r.words).error;
}

} // namespace
