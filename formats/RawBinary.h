// A raw binary image: byte n of the file is byte n of the memory.
#pragma once

#include "formats/MemoryImage.h"

#include <cstdint>
#include <span>
#include <string>

namespace formats {

DecodeResult DecodeRawBinary(std::span<const std::uint8_t> content, MemoryImage& image);
// Bytes 0 to end - 1, with 0xFF where the image gives none.
std::string EncodeRawBinary(const MemoryImage& image, std::size_t end);

} // namespace formats
