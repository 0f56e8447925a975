#include "tools/cli/SerialNumber.h"

#include <charconv>
#include <limits>

namespace cli {

namespace {

constexpr std::size_t kBinaryMost = 8;   // a 64-bit number
constexpr std::size_t kDecimalMost = 20; // the digits of the largest 64-bit number
constexpr std::size_t kHexMost = 16;

// Decimal, or hexadecimal after 0x.
std::optional<std::size_t> Unsigned(const std::string& text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    std::size_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, hex ? 16 : 10);
    if (digits.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::size_t MostBytes(SerialEncoding encoding) {
    switch (encoding) {
    case SerialEncoding::Decimal:
        return kDecimalMost;
    case SerialEncoding::Hex:
        return kHexMost;
    case SerialEncoding::LittleEndian:
    case SerialEncoding::BigEndian:
        break;
    }
    return kBinaryMost;
}

} // namespace

std::string SerialEncodingName(SerialEncoding encoding) {
    switch (encoding) {
    case SerialEncoding::BigEndian:
        return "be";
    case SerialEncoding::Decimal:
        return "dec";
    case SerialEncoding::Hex:
        return "hex";
    case SerialEncoding::LittleEndian:
        break;
    }
    return "le";
}

std::string ParseSerialPlacement(const std::string& text, SerialPlacement& placement) {
    const std::string shape = "--serial takes ADDRESS:SIZE[:FORMAT] (flash@ADDRESS for the "
                              "flash; FORMAT le, be, dec or hex), not '" +
                              text + "'";
    SerialPlacement p;
    std::string rest = text;
    if (const std::size_t at = rest.find('@'); at != std::string::npos) {
        const std::string memory = rest.substr(0, at);
        if (memory == "flash")
            p.memory = formats::Memory::Flash;
        else if (memory != "eeprom")
            return shape;
        rest = rest.substr(at + 1);
    }
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
        const std::size_t colon = rest.find(':', from);
        fields.push_back(rest.substr(from, colon - from));
        if (colon == std::string::npos)
            break;
        from = colon + 1;
    }
    if (fields.size() < 2 || fields.size() > 3)
        return shape;
    const auto address = Unsigned(fields[0]);
    const auto size = Unsigned(fields[1]);
    if (!address || !size)
        return shape;
    if (fields.size() == 3) {
        const std::string& name = fields[2];
        if (name == "le")
            p.encoding = SerialEncoding::LittleEndian;
        else if (name == "be")
            p.encoding = SerialEncoding::BigEndian;
        else if (name == "dec")
            p.encoding = SerialEncoding::Decimal;
        else if (name == "hex")
            p.encoding = SerialEncoding::Hex;
        else
            return shape;
    }
    p.address = *address;
    p.size = *size;
    const std::size_t most = MostBytes(p.encoding);
    if (p.size < 1 || p.size > most)
        return "--serial: a " + SerialEncodingName(p.encoding) + " serial number takes 1 to " +
               std::to_string(most) + " bytes, not " + std::to_string(p.size);
    placement = p;
    return {};
}

std::string SerialPlacementFault(const SerialPlacement& placement, std::size_t memorySize) {
    if (placement.address < memorySize && placement.size <= memorySize - placement.address)
        return {};
    const char* memory = placement.memory == formats::Memory::Flash ? "flash" : "EEPROM";
    return "--serial: " + std::to_string(placement.size) + " bytes at " +
           std::to_string(placement.address) + " do not fit the " + std::to_string(memorySize) +
           "-byte " + memory;
}

std::uint64_t LargestSerial(const SerialPlacement& placement) {
    const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t base = 256;
    std::size_t digits = placement.size;
    if (placement.encoding == SerialEncoding::Decimal)
        base = 10;
    else if (placement.encoding == SerialEncoding::Hex)
        base = 16;
    // base^digits - 1, or every 64-bit number when that is beyond them.
    std::uint64_t largest = 1;
    for (std::size_t i = 0; i < digits; ++i) {
        if (largest > all / base)
            return all;
        largest *= base;
    }
    return largest - 1;
}

std::optional<std::vector<std::uint8_t>> EncodeSerial(const SerialPlacement& placement,
                                                      std::uint64_t number) {
    if (number > LargestSerial(placement))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(placement.size);
    std::uint64_t rest = number;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        switch (placement.encoding) {
        case SerialEncoding::LittleEndian:
            bytes[i] = static_cast<std::uint8_t>(rest & 0xFF);
            rest >>= 8;
            break;
        case SerialEncoding::BigEndian:
            bytes[n - 1 - i] = static_cast<std::uint8_t>(rest & 0xFF);
            rest >>= 8;
            break;
        case SerialEncoding::Decimal:
            bytes[n - 1 - i] = static_cast<std::uint8_t>('0' + rest % 10);
            rest /= 10;
            break;
        case SerialEncoding::Hex:
            bytes[n - 1 - i] = static_cast<std::uint8_t>("0123456789ABCDEF"[rest % 16]);
            rest /= 16;
            break;
        }
    }
    return bytes;
}

} // namespace cli
