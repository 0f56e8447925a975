#include "formats/MemoryImage.h"

namespace formats {

std::size_t Capacity(Memory memory) {
    return memory == Memory::Flash ? kFlashBytes : kEepromBytes;
}

std::string MemoryDescription(Memory memory) {
    return memory == Memory::Flash ? "the 8 KB flash" : "the 512-byte EEPROM";
}

MemoryImage::MemoryImage(Memory memory)
    : m_memory(memory), m_bytes(Capacity(memory), 0xFF), m_set(Capacity(memory), false) {}

void MemoryImage::Set(std::size_t address, std::uint8_t value) {
    if (!m_set[address]) {
        m_set[address] = true;
        ++m_setCount;
    }
    m_bytes[address] = value;
}

std::size_t MemoryImage::End() const {
    for (std::size_t end = m_set.size(); end > 0; --end)
        if (m_set[end - 1])
            return end;
    return 0;
}

std::size_t EndWithoutErasedTail(const MemoryImage& image) {
    std::size_t end = image.Size();
    while (end > 0 && image.At(end - 1) == 0xFF)
        --end;
    return end;
}

} // namespace formats
