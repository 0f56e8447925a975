#include "sim/IoSpace.h"

#include "base/Clock.h"

namespace sim {

IoSpace::IoSpace() : m_devices(0x10000, nullptr) {}

void IoSpace::Map(std::uint16_t first, std::uint32_t count, IoDevice& device) {
    for (std::uint32_t i = 0; i < count && first + i < 0x10000u; ++i)
        m_devices[first + i] = &device;
}

void IoSpace::Unmap(std::uint16_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count && first + i < 0x10000u; ++i)
        m_devices[first + i] = nullptr;
}

std::uint8_t IoSpace::Read(std::uint16_t address) {
    platform::CurrentClock().BusCycle();
    IoDevice* device = m_devices[address];
    return device != nullptr ? device->Read(address) : 0xFF;
}

void IoSpace::Write(std::uint16_t address, std::uint8_t value) {
    platform::CurrentClock().BusCycle();
    if (IoDevice* device = m_devices[address])
        device->Write(address, value);
}

} // namespace sim
