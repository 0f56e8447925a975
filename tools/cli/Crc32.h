// The CRC-32 of zlib, gzip and PNG (reflected polynomial 0xEDB88320), as `crc32 FILE` and
// Python's zlib.crc32 give it, so that a log's figure can be checked against a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cli {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
// The CRC-32 of a file's bytes; nullopt when it cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::string& path);

} // namespace cli
