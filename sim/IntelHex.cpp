#include "sim/IntelHex.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace sim {

namespace {

constexpr std::size_t kRecordBytes = 16;
constexpr std::uint8_t kData = 0x00;
constexpr std::uint8_t kEnd = 0x01;

void AppendRecord(std::string& out, std::uint16_t address, std::uint8_t type,
                  std::span<const std::uint8_t> data) {
    char hex[3];
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(data.size()));
    out += ':';
    out += hex;
    std::snprintf(hex, sizeof hex, "%02X", address >> 8);
    out += hex;
    std::snprintf(hex, sizeof hex, "%02X", address & 0xFF);
    out += hex;
    std::snprintf(hex, sizeof hex, "%02X", type);
    out += hex;
    for (std::uint8_t byte : data) {
        std::snprintf(hex, sizeof hex, "%02X", byte);
        out += hex;
        sum += byte;
    }
    std::snprintf(hex, sizeof hex, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    out += hex;
    out += "\r\n";
}

// The bytes of one record line after its colon; false when a character is not hex.
bool DecodeBytes(std::string_view digits, std::vector<std::uint8_t>& bytes) {
    if (digits.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

std::string_view Trimmed(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove_prefix(1);
    return line;
}

} // namespace

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string WriteIntelHex(std::span<const std::uint8_t> image,
                          std::optional<std::uint8_t> skipValue) {
    std::string out;
    for (std::size_t at = 0; at < image.size() && at < 0x10000; at += kRecordBytes) {
        const auto chunk = image.subspan(at, std::min(kRecordBytes, image.size() - at));
        if (skipValue && std::all_of(chunk.begin(), chunk.end(),
                                     [&](std::uint8_t b) { return b == *skipValue; }))
            continue;
        AppendRecord(out, static_cast<std::uint16_t>(at), kData, chunk);
    }
    AppendRecord(out, 0, kEnd, {});
    return out;
}

std::optional<IntelHexError> ReadIntelHex(std::string_view text, std::span<std::uint8_t> image) {
    std::vector<std::uint8_t> bytes;
    unsigned lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (line.empty())
            continue;
        if (line.front() != ':' || !DecodeBytes(line.substr(1), bytes))
            return IntelHexError{lineNumber, "not a record"};
        if (bytes.size() < 5 || bytes.size() != 5u + bytes[0])
            return IntelHexError{lineNumber, "record length does not match its byte count"};
        unsigned sum = 0;
        for (std::uint8_t byte : bytes)
            sum += byte;
        if ((sum & 0xFF) != 0)
            return IntelHexError{lineNumber, "checksum error"};
        const std::size_t address = (static_cast<std::size_t>(bytes[1]) << 8) | bytes[2];
        const std::uint8_t type = bytes[3];
        if (type == kEnd)
            return std::nullopt;
        if (type != kData)
            return IntelHexError{lineNumber, "unsupported record type"};
        const std::size_t count = bytes[0];
        if (address + count > image.size())
            return IntelHexError{lineNumber, "data beyond the end of the memory"};
        std::copy_n(bytes.begin() + 4, count, image.begin() + static_cast<std::ptrdiff_t>(address));
    }
    return IntelHexError{lineNumber, "no end record"};
}

} // namespace sim
