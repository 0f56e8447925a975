// Where a chip's serial number goes and how its bytes look: --serial ADDRESS:SIZE[:FORMAT],
// the address in the EEPROM or, as flash@ADDRESS, in the flash.
#pragma once

#include "formats/MemoryImage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

enum class SerialEncoding {
    LittleEndian, // le: binary, the lowest byte first, as avr-gcc lays out an integer
    BigEndian,    // be: binary, the highest byte first
    Decimal,      // dec: ASCII digits, zero-padded to the size
    Hex,          // hex: ASCII digits 0-9 A-F, zero-padded to the size
};

struct SerialPlacement {
    formats::Memory memory = formats::Memory::Eeprom;
    std::size_t address = 0;
    std::size_t size = 0;
    SerialEncoding encoding = SerialEncoding::LittleEndian;
};

// "0x1F0:2", "flash@0x1FF0:4:be", "16:6:dec"; the reason when the text is not understood
// (the placement is left as it was).
std::string ParseSerialPlacement(const std::string& text, SerialPlacement& placement);

// Why the placement does not fit a memory of memorySize bytes; empty when it does.
std::string SerialPlacementFault(const SerialPlacement& placement, std::size_t memorySize);

// "le", "be", "dec", "hex".
std::string SerialEncodingName(SerialEncoding encoding);

// The largest number the placement can hold.
std::uint64_t LargestSerial(const SerialPlacement& placement);

// The bytes of number as the placement writes them; nullopt when it does not fit.
std::optional<std::vector<std::uint8_t>> EncodeSerial(const SerialPlacement& placement,
                                                      std::uint64_t number);

} // namespace cli
