// Image files as the command line sees them: the format found from the content (raw binary
// only when the name or the user asks for it), the whole file read and decoded, and an
// image written in the format its name or the user asks for.
#pragma once

#include "formats/MemoryImage.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace formats {

enum class Format { IntelHex, SRecord, Binary, Elf };

std::string FormatName(Format format);
// "ihex", "hex", "srec", "bin", "binary", "elf", ...; nullopt for a name it does not know.
std::optional<Format> ParseFormatName(const std::string& name);
// What the content is: ELF by its magic bytes; Intel HEX or S-records when its first line
// that is not blank or a comment (';' or '#') starts with ':', or with 'S' and a digit, as
// the readers see lines; Binary for anything else, which is not a record file.
Format DetectFormat(std::span<const std::uint8_t> content);
// The format for a file to write, by the name's extension: .bin and .raw binary, .srec,
// .s19, .s28, .s37, .mot and .s S-records, everything else Intel HEX.
Format FormatForName(const std::string& path);

DecodeResult Decode(Format format, std::span<const std::uint8_t> content, MemoryImage& image);

struct FileResult {
    bool ok = true;
    std::string message; // one line: "FILE:LINE: what is wrong" or "FILE: what is wrong"
    Format format = Format::IntelHex;
    // What was read past without refusing the file, each "FILE:LINE: what".
    std::vector<std::string> warnings;
};

// Reads a regular file whole and decodes it into image, in the format forced, else raw binary
// when the name ends in .bin or .raw, else the format the content shows. Content that is
// no image format is refused, never taken as raw bytes. A file that decodes but gives no
// byte of the image's memory is read, with image.SetCount() 0.
FileResult ReadImageFile(const std::string& path, std::optional<Format> forced, MemoryImage& image);
// The same, and when the file is ELF its EEPROM data too, from the one read (a pipe can be
// read only once); elfEeprom is left empty for any other format.
FileResult ReadImageFile(const std::string& path, std::optional<Format> forced, MemoryImage& image,
                         MemoryImage& elfEeprom);
// "-" as a file to read is the standard input and as a file to write the standard output,
// as the standard tools take it: its bytes read to the end (a terminal is refused, since
// nobody types an image), or the image written into it as it is. Raw binary has no content
// to be told by and no name, so it comes through "-" only when forced.
inline constexpr const char* kStandardStream = "-";
bool IsStandardStream(const std::string& path);
// "standard input" or "standard output" for "-", else the path, as messages name a file.
std::string StreamName(const std::string& path, bool reading);
// Whether an image could be written at path, checked before a chip is read for it: a
// regular file (or none) needs a folder where a file can be created, which is tried; a
// FIFO or a device is taken as it is; a folder is refused.
FileResult CheckImageDestination(const std::string& path);
// Writes the image's bytes below end; through a temporary file renamed over the target,
// so that a failed write leaves the old file as it was.
FileResult WriteImageFile(const std::string& path, const MemoryImage& image, std::size_t end,
                          Format format);

} // namespace formats
