#include "formats/TextRecords.h"

#include <cstdio>

namespace formats::detail {

namespace {

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string Printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x21 && u < 0x7F)
        return std::string("'") + c + "'";
    char text[16];
    std::snprintf(text, sizeof text, "byte 0x%02X", u);
    return text;
}

} // namespace

std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view digits, std::string& why) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (DigitValue(digits[i]) < 0) {
            why = Printable(digits[i]) + " is not a hexadecimal digit";
            return std::nullopt;
        }
    }
    if (digits.size() % 2 != 0) {
        why = "the record has an odd number of hexadecimal digits";
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(
            static_cast<std::uint8_t>(DigitValue(digits[i]) * 16 + DigitValue(digits[i + 1])));
    return bytes;
}

unsigned LineCount(std::string_view text) {
    unsigned lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

std::string Hex(std::uint64_t value, int digits) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

void RecordsAfterEnd::Report(DecodeResult& result) const {
    if (m_count == 0)
        return;
    result.warnings.push_back(
        {m_firstLine, (m_count == 1 ? std::string("1 record follows ")
                                    : std::to_string(m_count) + " records follow ") +
                          m_endRecord + " on line " + std::to_string(m_endLine) + " and " +
                          (m_count == 1 ? "is" : "are") + " not read"});
}

DecodeResult RecordStore::Store(unsigned line, std::uint64_t address, std::uint8_t value) {
    if (address >= m_image.Size()) {
        std::string message = "data at " + Hex(address, 4) + " is outside " +
                              MemoryDescription(m_image.Kind(), m_image.Size()) + " (0x0000 to " +
                              Hex(m_image.Size() - 1, 4) + ")";
        if (m_image.Kind() == Memory::Flash && address >= kElfEepromBase &&
            address < kElfEepromBase + kEepromBytes)
            message += "; it is EEPROM data: leave it out of the flash file (objcopy "
                       "-R .eeprom) and write it with 'eeprom write'";
        return DecodeResult::Fail(line, message);
    }
    const auto index = static_cast<std::size_t>(address);
    if (m_lineOf[index] != 0)
        return DecodeResult::Fail(line, "data at " + Hex(address, 4) +
                                            " was already given on line " +
                                            std::to_string(m_lineOf[index]));
    m_lineOf[index] = line;
    m_image.Set(index, value);
    return {};
}

} // namespace formats::detail
