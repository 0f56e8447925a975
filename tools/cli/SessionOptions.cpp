#include "tools/cli/SessionOptions.h"

namespace cli {

namespace {

constexpr const char* kMemories[] = {"flash", "eeprom", "lock",      "fuse",       "lfuse",
                                     "hfuse", "efuse",  "signature", "calibration"};
constexpr const char kFormats[] = "isremahdob";

bool KnownMemory(const std::string& name) {
    for (const char* memory : kMemories)
        if (name == memory)
            return true;
    return false;
}

} // namespace

std::string ParseMemoryOperation(const std::string& text, MemoryOperation& operation) {
    operation = MemoryOperation{};
    operation.text = text;
    const std::size_t first = text.find(':');
    // A bare name is the flash written from it, its format told by its content.
    if (first == std::string::npos || first + 2 >= text.size() || text[first + 2] != ':' ||
        !KnownMemory(text.substr(0, first))) {
        if (first != std::string::npos && KnownMemory(text.substr(0, first)))
            return "-U " + text + ": give memtype:op:filename[:format], op r, w or v";
        operation.memory = "flash";
        operation.op = 'w';
        operation.file = text;
        operation.format = 'a';
        if (text.empty())
            return "-U needs memtype:op:filename[:format]";
        return {};
    }
    operation.memory = text.substr(0, first);
    operation.op = text[first + 1];
    if (operation.op != 'r' && operation.op != 'w' && operation.op != 'v')
        return "-U " + text + ": the operation is r (read), w (write) or v (verify), not '" +
               std::string(1, operation.op) + "'";
    std::string rest = text.substr(first + 3);
    // The format is a last field of one letter; a file name may hold colons of its own.
    if (rest.size() >= 2 && rest[rest.size() - 2] == ':') {
        const char format = rest.back();
        if (std::string(kFormats).find(format) == std::string::npos)
            return "-U " + text + ": the format '" + std::string(1, format) +
                   "' is none of i, s, r, e, m, a (input) or h, d, o, b (values as text)";
        operation.format = format;
        rest.resize(rest.size() - 2);
    }
    operation.file = rest;
    if (operation.file.empty())
        return "-U " + text + ": no file name";
    const char f = operation.format;
    if (operation.op == 'r' && (f == 'a' || f == 'e' || f == 'm'))
        return "-U " + text + ": format " + std::string(1, f) +
               " is for reading a file, not for the memory read into one";
    if (operation.op != 'r' && (f == 'h' || f == 'd' || f == 'o' || f == 'b'))
        return "-U " + text + ": format " + std::string(1, f) +
               " is for the values a read writes; a file to write or verify is i, s, r, e, m "
               "or a";
    return {};
}

} // namespace cli
