// Motorola S-records: S0 header, S1/S2/S3 data with 16-, 24- and 32-bit addresses, S5/S6
// record counts (checked against the data records read), S7/S8/S9 termination; every
// checksum tested. Written: an S0 header, S1 records of 16 bytes, an S5 count and S9.
#pragma once

#include "formats/MemoryImage.h"

#include <string>
#include <string_view>

namespace formats {

DecodeResult DecodeSRecord(std::string_view text, MemoryImage& image);
std::string EncodeSRecord(const MemoryImage& image, std::size_t end);

} // namespace formats
