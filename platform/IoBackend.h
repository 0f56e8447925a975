// One byte-wide I/O port access at a time: the two operations that the port layer's
// register access is built on.
#pragma once

#include <cstdint>

namespace platform {

class IoBackend {
public:
    virtual ~IoBackend() = default;
    virtual std::uint8_t In(std::uint16_t address) = 0;
    virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
    // A short description for diagnostics, e.g. "ppdev".
    virtual const char* Description() const = 0;
};

} // namespace platform
