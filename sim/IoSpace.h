// The simulated PC's I/O address space: devices mapped at address ranges. A read of an
// address that no device occupies returns 0xFF (the floating bus), a write to one is lost.
// Every access takes one bus cycle of the installed clock.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class IoDevice {
public:
    virtual ~IoDevice() = default;
    virtual std::uint8_t Read(std::uint16_t address) = 0;
    virtual void Write(std::uint16_t address, std::uint8_t value) = 0;
};

class IoSpace {
public:
    IoSpace();
    // Maps count addresses from first to the device (not owned); later maps win.
    void Map(std::uint16_t first, std::uint32_t count, IoDevice& device);
    void Unmap(std::uint16_t first, std::uint32_t count);
    bool Occupied(std::uint16_t address) const { return m_devices[address] != nullptr; }

    std::uint8_t Read(std::uint16_t address);
    void Write(std::uint16_t address, std::uint8_t value);

private:
    std::vector<IoDevice*> m_devices; // one slot per address
};

} // namespace sim
