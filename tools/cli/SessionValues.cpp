#include "tools/cli/SessionValues.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace cli {

std::string ImmediateValues(const std::string& text, std::vector<BYTE>& values) {
    values.clear();
    std::size_t i = 0;
    const auto separator = [](char c) { return c == ',' || c == ' ' || c == '\t'; };
    while (i < text.size()) {
        while (i < text.size() && separator(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::size_t end = i;
        while (end < text.size() && !separator(text[end]))
            ++end;
        const std::string word = text.substr(i, end - i);
        i = end;
        int base = 0;
        std::string digits = word;
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'b' || digits[1] == 'B')) {
            base = 2;
            digits = digits.substr(2);
        }
        char* stop = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &stop, base);
        if (digits.empty() || digits[0] == '-' || digits[0] == '+' || *stop != '\0' || value > 255)
            return "'" + word + "' is no byte value (0 to 255: 63, 0x3F, 077, 0b111111)";
        values.push_back(static_cast<BYTE>(value));
    }
    if (values.empty())
        return "no value given";
    return {};
}

std::string ValuesText(const std::vector<BYTE>& bytes, char format) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0)
            text += ',';
        const unsigned v = bytes[i];
        char word[16];
        switch (format) {
        case 'h':
            std::snprintf(word, sizeof word, "0x%02x", v);
            break;
        case 'o':
            std::snprintf(word, sizeof word, "0%o", v);
            break;
        case 'b':
            word[0] = '0';
            word[1] = 'b';
            for (int bit = 0; bit < 8; ++bit)
                word[2 + bit] = (v >> (7 - bit)) & 1 ? '1' : '0';
            word[10] = '\0';
            break;
        default:
            std::snprintf(word, sizeof word, "%u", v);
            break;
        }
        text += word;
    }
    return text + "\n";
}

BYTE LockByte(int mode) {
    return mode >= 3 ? 0xF9 : mode == 2 ? 0xFD : 0xFF;
}

int LockModeOfByte(BYTE value) {
    const bool lb1 = (value & 0x02) == 0;
    const bool lb2 = (value & 0x04) == 0;
    if (lb2 && !lb1)
        return 0;
    return lb2 ? 3 : lb1 ? 2 : 1;
}

std::string SessionText(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    va_end(again);
    return text;
}

} // namespace cli
