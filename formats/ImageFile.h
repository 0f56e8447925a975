// Image files as the command line sees them: the format found from the content whatever
// the name, the whole file read and decoded, and an image written in the format its name
// or the user asks for.
#pragma once

#include "formats/MemoryImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace formats {

enum class Format { IntelHex, SRecord, Binary, Elf };

std::string FormatName(Format format);
// "ihex", "hex", "srec", "bin", "binary", "elf", ...; nullopt for a name it does not know.
std::optional<Format> ParseFormatName(const std::string& name);
// What the content is: ELF by its magic bytes; Intel HEX or S-records when it is text
// whose first record starts with ':' or 'S' and a digit; anything else raw binary.
Format DetectFormat(std::span<const std::uint8_t> content);
// The format for a file to write, by the name's extension: .bin and .raw binary, .srec,
// .s19, .s28, .s37, .mot and .s S-records, everything else Intel HEX.
Format FormatForName(const std::string& path);

DecodeResult Decode(Format format, std::span<const std::uint8_t> content, MemoryImage& image);

struct FileResult {
    bool ok = true;
    std::string message; // one line: "FILE:LINE: what is wrong" or "FILE: what is wrong"
    Format format = Format::IntelHex;
};

// Reads a regular file whole and decodes it into image, in the format its content shows
// unless one is forced.
FileResult ReadImageFile(const std::string& path, std::optional<Format> forced, MemoryImage& image);
// Writes the image's bytes below end; through a temporary file renamed over the target,
// so that a failed write leaves the old file as it was.
FileResult WriteImageFile(const std::string& path, const MemoryImage& image, std::size_t end,
                          Format format);

} // namespace formats
