// Intel HEX text for a memory image: data records (type 00) and the end record (type 01)
// with 16-bit addresses, enough for the 8 Kbyte flash of the simulated chip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sim {

// One record per 16 bytes, in address order, then the end record; lines end in CR LF.
// Records whose bytes all equal skipValue are left out (an erased memory needs none).
std::string WriteIntelHex(std::span<const std::uint8_t> image,
                          std::optional<std::uint8_t> skipValue = std::nullopt);

struct IntelHexError {
    unsigned line = 0; // 1-based line of the text
    std::string what;
};

// Stores every data record's bytes into image; bytes no record names keep their value,
// and after a fault the image may hold the records before it.
// Returns the first fault: a line that is not a record, a wrong length or checksum, a
// record type other than 00 and 01, data beyond the image, or no end record.
// The value of one hexadecimal digit in either case, or -1 for any other character.
int HexDigit(char c);

std::optional<IntelHexError> ReadIntelHex(std::string_view text, std::span<std::uint8_t> image);

} // namespace sim
