// A run of several memory operations on one chip in one session, as avrdude's command line
// gives them: each -U memtype:op:filename[:format] in the order given, and the switches
// around them.
#pragma once

#include <string>
#include <vector>

namespace cli {

struct MemoryOperation {
    std::string memory; // flash, eeprom, lock, fuse, lfuse, hfuse, efuse, signature, calibration
    char op = 'w';      // r (read into the file), w (write from it), v (verify against it)
    std::string file;   // a path, "-", or with format m the values themselves
    // i Intel HEX, s S-records, r raw binary, e ELF, m immediate values, a by the content;
    // h, d, o, b values written as text (hexadecimal, decimal, octal, binary).
    char format = 0;  // 0: not given
    std::string text; // as the user gave it, for messages
};

// "flash:w:main.hex:i", or a bare file name (flash:w:NAME:a); the reason when the text is
// not understood, empty otherwise.
std::string ParseMemoryOperation(const std::string& text, MemoryOperation& operation);

struct SessionOptions {
    std::vector<MemoryOperation> operations;
    bool erase = false;       // -e: a chip erase before the operations
    bool noAutoErase = false; // -D: no erase before a flash write
    bool noWrite = false;     // -n: every write skipped, every read done
    bool holdReset = false;   // -E reset: RESET left active when the session ends
    bool noProgress = false;  // -q: the summaries without the progress
    std::string adapter;      // -c, empty when not given
    std::string adaptersFile; // -C
    std::string logFile;      // -l: what is said on standard error goes there
};

} // namespace cli
