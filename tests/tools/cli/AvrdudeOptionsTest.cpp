// avrdude's command line as tarvik-cli reads it: which arguments are avrdude's, each -U
// form and its refusals, the switches, and the values -U takes and gives as text.
#include "tools/cli/AvrdudeOptions.h"
#include "tools/cli/SessionOptions.h"
#include "tools/cli/SessionValues.h"

#include <gtest/gtest.h>

namespace {

using cli::Command;
using cli::MemoryOperation;
using cli::ParseAvrdudeOptions;

TEST(AvrdudeOptions, AvrdudesOptionsWithoutACommandOfTarvikCliAreAvrdudes) {
    struct Case {
        std::vector<std::string> words;
        bool avrdude;
    } cases[] = {
        {{"-p", "8535", "-U", "flash:w:a.hex"}, true},
        {{"--simulate", "-pm8", "-cstk200"}, true},
        {{"-Uflash:r:-:i"}, true},
        {{"-e"}, true},
        {{"-qq", "-U", "x.hex"}, true},
        {{"-q", "write", "a.hex"}, false}, // tarvik-cli's own -q
        {{"-v", "info"}, false},
        {{"info", "-x"}, false}, // a command: its own refusal of -x
        {{"write", "-", "--eeprom", "e"}, false},
        {{"--", "-p"}, false}, // a word after --
        {{"read", "out.hex"}, false},
        {{"-v", "adapters"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::LooksLikeAvrdude(c.words), c.avrdude) << c.words.front();
}

TEST(AvrdudeOptions, EachUFormAsAvrdudeMeansIt) {
    struct Case {
        const char* text;
        const char* memory;
        char op;
        const char* file;
        char format;
    } cases[] = {
        {"flash:w:main.hex:i", "flash", 'w', "main.hex", 'i'},
        {"eeprom:r:-:h", "eeprom", 'r', "-", 'h'},
        {"lock:w:0xF9:m", "lock", 'w', "0xF9", 'm'},
        {"fuse:v:f.bin:r", "fuse", 'v', "f.bin", 'r'},
        {"flash:w:C:/avr/main.hex:a", "flash", 'w', "C:/avr/main.hex", 'a'},
        {"flash:w:dir:x/main.hex", "flash", 'w', "dir:x/main.hex", 0},
        {"signature:r:sig.txt", "signature", 'r', "sig.txt", 0},
        {"main.hex", "flash", 'w', "main.hex", 'a'}, // a bare file: the flash written
    };
    for (const Case& c : cases) {
        MemoryOperation op;
        ASSERT_EQ(cli::ParseMemoryOperation(c.text, op), "") << c.text;
        EXPECT_EQ(op.memory, c.memory) << c.text;
        EXPECT_EQ(op.op, c.op) << c.text;
        EXPECT_EQ(op.file, c.file) << c.text;
        EXPECT_EQ(op.format, c.format) << c.text;
    }
    struct Refusal {
        const char* text;
        const char* error;
    } refusals[] = {
        {"flash:q:a.hex", "the operation is r (read), w (write) or v (verify), not 'q'"},
        {"flash:w:a.hex:z", "the format 'z' is none of"},
        {"flash:r:a.hex:m", "format m is for reading a file"},
        {"eeprom:v:a.txt:d", "format d is for the values a read writes"},
        {"flash:w:", "no file name"},
        {"flash:w", "give memtype:op:filename[:format]"},
        {"", "-U needs memtype:op:filename[:format]"},
    };
    for (const Refusal& r : refusals) {
        MemoryOperation op;
        EXPECT_NE(cli::ParseMemoryOperation(r.text, op).find(r.error), std::string::npos)
            << r.text << ": " << cli::ParseMemoryOperation(r.text, op);
    }
}

TEST(AvrdudeOptions, TheSwitchesAndTheirValues) {
    const auto o = ParseAvrdudeOptions({"-p",
                                        "8535",
                                        "-c",
                                        "tarvik",
                                        "-P",
                                        "lpt1",
                                        "-e",
                                        "-D",
                                        "-V",
                                        "-F",
                                        "-n",
                                        "-B",
                                        "125kHz",
                                        "-i",
                                        "3",
                                        "-q",
                                        "-v",
                                        "-E",
                                        "reset,novcc",
                                        "-C",
                                        "a.conf",
                                        "-l",
                                        "log",
                                        "-U",
                                        "flash:w:a.hex:i",
                                        "-Ueeprom:w:a.eep",
                                        "--simulate=/tmp/s.hex"});
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.command, Command::Session);
    EXPECT_EQ(o.part, "8535");
    EXPECT_EQ(o.adapterName, "tarvik");
    EXPECT_EQ(o.lpt, 1);
    EXPECT_TRUE(o.session.erase && o.session.noAutoErase && o.session.noWrite);
    EXPECT_TRUE(o.noVerify && o.force && o.verbose);
    EXPECT_EQ(o.sckUs, 4u + 3u); // 125 kHz: a half period of 4 us, and -i's 3 added
    EXPECT_TRUE(o.session.noProgress);
    EXPECT_FALSE(o.quiet);
    EXPECT_TRUE(o.session.holdReset);
    EXPECT_EQ(o.session.adaptersFile, "a.conf");
    EXPECT_EQ(o.session.logFile, "log");
    ASSERT_EQ(o.session.operations.size(), 2u);
    EXPECT_EQ(o.session.operations[0].file, "a.hex"); // in the order given
    EXPECT_EQ(o.session.operations[1].memory, "eeprom");
    EXPECT_EQ(o.statePath, "/tmp/s.hex");

    EXPECT_TRUE(ParseAvrdudeOptions({"-qq", "-e"}).quiet);
    EXPECT_EQ(ParseAvrdudeOptions({"-p", "?"}).command, Command::Parts);
    EXPECT_EQ(ParseAvrdudeOptions({"-c", "?"}).command, Command::Adapters);
    EXPECT_EQ(ParseAvrdudeOptions({"-c", "stk200", "-e"}).adapterName, "stk200");
    EXPECT_EQ(ParseAvrdudeOptions({"-B", "0.5", "-e"}).sckUs, 1u);
    EXPECT_EQ(ParseAvrdudeOptions({"-B", "20us", "-e"}).sckUs, 20u);

    struct Refusal {
        std::vector<std::string> words;
        const char* error;
    } refusals[] = {
        {{"-p", "m128", "-e"}, "-p m128: not a part Tarvik knows"},
        {{"-P", "/dev/ttyUSB0", "-e"}, "-P takes /dev/parport0 to /dev/parport2"},
        {{"-B", "fast", "-e"}, "-B takes the bit clock's half period"},
        {{"-B", "2000", "-e"}, "-B takes"},
        {{"-i", "-1", "-e"}, "-i takes a delay per bit"},
        {{"-E", "later", "-e"}, "-E takes reset, noreset, vcc or novcc, not 'later'"},
        {{"-x", "devcode=1", "-e"}, "-x is not supported"},
        {{"-t"}, "no terminal mode"},
        {{"-U"}, "-U needs a value"},
        {{"-e", "-Z"}, "unknown option '-Z'"},
        {{"-e", "stray"}, "unexpected argument 'stray'"},
        {{"-p", "8535"}, "nothing to do"},
        {{"-e", "--trace-lines", "l.vcd"}, "--trace-lines goes with --simulate only"},
    };
    for (const Refusal& r : refusals) {
        const auto refused = ParseAvrdudeOptions(r.words);
        EXPECT_NE(refused.error.find(r.error), std::string::npos)
            << "got '" << refused.error << "', wanted '" << r.error << "'";
    }
}

TEST(SessionValues, ImmediateValuesAndValuesAsText) {
    std::vector<BYTE> values;
    ASSERT_EQ(cli::ImmediateValues("0x3F,12 017,0b101, 255", values), "");
    EXPECT_EQ(values, (std::vector<BYTE>{0x3F, 12, 017, 5, 255}));
    for (const char* bad : {"256", "0x100", "-1", "12a", "0b102", ",,"})
        EXPECT_NE(cli::ImmediateValues(bad, values), "") << bad;

    const std::vector<BYTE> bytes = {0x1E, 0x93, 0x03};
    EXPECT_EQ(cli::ValuesText(bytes, 'h'), "0x1e,0x93,0x03\n");
    EXPECT_EQ(cli::ValuesText(bytes, 'd'), "30,147,3\n");
    EXPECT_EQ(cli::ValuesText(bytes, 'o'), "036,0223,03\n");
    EXPECT_EQ(cli::ValuesText(bytes, 'b'), "0b00011110,0b10010011,0b00000011\n");

    // The lock byte: LB1 in bit 1, LB2 in bit 2, programmed when 0.
    EXPECT_EQ(cli::LockByte(1), 0xFF);
    EXPECT_EQ(cli::LockByte(2), 0xFD);
    EXPECT_EQ(cli::LockByte(3), 0xF9);
    for (int mode = 1; mode <= 3; ++mode)
        EXPECT_EQ(cli::LockModeOfByte(cli::LockByte(mode)), mode);
    EXPECT_EQ(cli::LockModeOfByte(0xFB), 0); // LB2 without LB1 is no mode
    EXPECT_EQ(cli::LockModeOfByte(0x00), 3);
}

} // namespace
