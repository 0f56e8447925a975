// Builds Intel HEX text for loader tests: records with their checksums computed here, and
// whole files from an image.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hex_text {

using Bytes = std::vector<std::uint8_t>;

inline std::string HexByte(unsigned value) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", value & 0xFFu);
    return digits;
}

// The checksum that makes the record's bytes add up to 0 modulo 256.
inline std::uint8_t Checksum(std::uint8_t type, std::uint16_t address, const Bytes& data) {
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    for (std::uint8_t byte : data)
        sum += byte;
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

// ":nnaaaatt<data>cc" with the correct checksum, no line end.
inline std::string Record(std::uint8_t type, std::uint16_t address, const Bytes& data) {
    std::string text = ":" + HexByte(static_cast<unsigned>(data.size())) + HexByte(address >> 8) +
                       HexByte(address & 0xFF) + HexByte(type);
    for (std::uint8_t byte : data)
        text += HexByte(byte);
    return text + HexByte(Checksum(type, address, data));
}

inline std::string Data(std::uint16_t address, const Bytes& data) {
    return Record(0, address, data);
}

inline std::string End() {
    return Record(1, 0, {});
}

// An extended linear address record giving the upper 16 bits of later addresses.
inline std::string ExtendedLinearAddress(std::uint16_t upper) {
    return Record(4, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

// Lines joined with CR LF, each one ended.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The whole of image as ascending data records of perRecord bytes, then the end record.
inline std::string ImageFile(const Bytes& image, std::size_t perRecord = 16) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < image.size(); at += perRecord) {
        const std::size_t end = std::min(image.size(), at + perRecord);
        lines.push_back(
            Data(static_cast<std::uint16_t>(at), Bytes(image.begin() + at, image.begin() + end)));
    }
    lines.push_back(End());
    return Lines(lines);
}

// 8192 bytes that differ from their neighbours and from the 0x00 fill in most places.
inline Bytes Pattern(std::uint8_t seed = 0) {
    Bytes image(8192);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8) + seed) ^ 0x5A);
    return image;
}

} // namespace hex_text
