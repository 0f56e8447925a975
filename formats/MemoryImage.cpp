#include "formats/MemoryImage.h"

namespace formats {

std::size_t Capacity(Memory memory) {
    return memory == Memory::Flash ? kFlashBytes : kEepromBytes;
}

std::string MemoryDescription(Memory memory) {
    return MemoryDescription(memory, Capacity(memory));
}

std::string MemoryDescription(Memory memory, std::size_t capacity) {
    if (memory == Memory::Flash && capacity % 1024 == 0)
        return "the " + std::to_string(capacity / 1024) + " KB flash";
    return "the " + std::to_string(capacity) +
           (memory == Memory::Flash ? "-byte flash" : "-byte EEPROM");
}

MemoryImage::MemoryImage(Memory memory) : MemoryImage(memory, Capacity(memory)) {}

MemoryImage::MemoryImage(Memory memory, std::size_t capacity)
    : m_memory(memory), m_bytes(capacity, 0xFF), m_set(capacity, false) {}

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
