#include "isp/Part.h"

#include <algorithm>

namespace isp {

namespace {

template <typename Field> std::uint32_t Longest(const Part& part, Field field) {
    std::uint32_t longest = 0;
    for (std::size_t i = 0; i < part.nWaitColumns; ++i)
        longest = std::max(longest, part.waits[i].*field);
    return longest;
}

std::string SizeText(std::uint32_t bytes) {
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

} // namespace

std::uint32_t Part::LongestFlashWriteUs() const {
    return Longest(*this, &SupplyWaits::nFlashWriteUs);
}

std::uint32_t Part::LongestEepromWriteUs() const {
    return Longest(*this, &SupplyWaits::nEepromWriteUs);
}

std::uint32_t Part::LongestChipEraseUs() const {
    return Longest(*this, &SupplyWaits::nChipEraseUs);
}

bool Part::FlashValuePollable(BYTE nValue) const {
    return bFlashPolling && nValue != nFlashBusy;
}

bool Part::EepromValuePollable(BYTE nValue) const {
    return nValue != nEepromBusyFirst && nValue != nEepromBusySecond;
}

const FuseBit* Part::HighFuse(const char* name) const {
    for (const FuseBit& bit : HighFuses())
        if (std::string(bit.name) == name)
            return &bit;
    return nullptr;
}

std::string Part::FlashSizeText() const {
    return SizeText(nFlashBytes);
}

std::string Part::EepromSizeText() const {
    return SizeText(nEepromBytes);
}

} // namespace isp
