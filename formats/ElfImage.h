// The ELF file that avr-gcc links, read with libelf: the flash is what the loadable
// segments put at physical addresses below the data space (0x800000), the EEPROM is the
// .eeprom section at 0x810000 (none, or an empty one, gives no EEPROM data).
#pragma once

#include "formats/MemoryImage.h"

#include <cstdint>
#include <span>

namespace formats {

bool LooksLikeElf(std::span<const std::uint8_t> content);
DecodeResult DecodeElf(std::span<const std::uint8_t> content, MemoryImage& image);

} // namespace formats
