// Intel HEX, read the standard way: records of types 00 (data), 01 (end of file),
// 02 (extended segment address), 03 (start segment address), 04 (extended linear address)
// and 05 (start linear address), every checksum tested, both cases of hexadecimal digits.
// Written: 16 data bytes a record, upper-case digits, ending with the end-of-file record.
#pragma once

#include "formats/MemoryImage.h"

#include <string>
#include <string_view>

namespace formats {

// Fills image from the text; a fault names the line of its record.
DecodeResult DecodeIntelHex(std::string_view text, MemoryImage& image);
// The bytes the image gives below end, as records.
std::string EncodeIntelHex(const MemoryImage& image, std::size_t end);

} // namespace formats
