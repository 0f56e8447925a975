#include "controls/ProgressArithmetic.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace controls {

namespace {

std::int32_t WrappingDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// Number of bytes of the UTF-8 sequence that this lead byte starts; 0 for a byte that
// cannot start one (a continuation byte or an invalid byte).
std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

std::optional<double> ProgressFraction(int nPosition, int nLower, int nUpper) {
    const std::int32_t nRange = WrappingDifference(nUpper, nLower);
    if (nRange == 0)
        return std::nullopt;
    return static_cast<double>(WrappingDifference(nPosition, nLower)) / static_cast<double>(nRange);
}

int TruncateToInt(double value) {
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    if (t >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(t);
}

int FilledLength(std::optional<double> f, int nExtent) {
    if (!f)
        return 0;
    return TruncateToInt(*f * static_cast<double>(nExtent));
}

std::string PercentText(double f) {
    char szText[16];
    std::snprintf(szText, sizeof szText, "%d%%", TruncateToInt(f * 100.0));
    return szText;
}

std::string ProgressText(const std::string& strCaption, double f) {
    return strCaption.empty() ? PercentText(f) : strCaption;
}

std::size_t FittingTextLength(std::string_view text, std::size_t nBufferSize) {
    if (nBufferSize == 0)
        return 0;
    const std::size_t nRoom = nBufferSize - 1;
    if (text.size() <= nRoom)
        return text.size();
    // The cut falls at nRoom. Find the lead byte of the character that the cut touches: at
    // most three continuation bytes back. If that character does not end before the cut,
    // leave it out.
    std::size_t nLead = nRoom;
    while (nLead > 0 && nRoom - nLead < 3 &&
           IsContinuation(static_cast<unsigned char>(text[nLead])))
        --nLead;
    if (nLead == nRoom)
        return nRoom; // the cut falls between two characters
    const std::size_t nLength = SequenceLength(static_cast<unsigned char>(text[nLead]));
    if (nLength != 0 && nLead + nLength > nRoom)
        return nLead;
    return nRoom; // not valid UTF-8 there: cut the bytes as they come
}

int WrappingAdd(int a, int b) {
    return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace controls
