#include "IspHost.h"

#include "base/Clock.h"

namespace testing_support {

void IspHost::SetDataBit(std::uint8_t mask, bool high) {
    const std::uint8_t data = m_io.Read(m_base);
    m_io.Write(m_base, static_cast<std::uint8_t>(high ? data | mask : data & ~mask));
}

void IspHost::SetMosi(bool high) {
    const std::uint8_t control = m_io.Read(m_base + 2);
    m_io.Write(m_base + 2, static_cast<std::uint8_t>(high ? control & ~0x01 : control | 0x01));
}

bool IspHost::Miso() {
    return (m_io.Read(m_base + 1) & 0x40) != 0;
}

void IspHost::ResetForProgramming() {
    SetSck(false);
    SetReset(true);
    SetReset(false);
    Sleep(21);
}

Frame IspHost::Transfer(const Frame& out) {
    Frame in{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            if (Miso())
                in[i] = static_cast<std::uint8_t>(in[i] | (1u << bit));
            SetMosi(((out[i] >> bit) & 1) != 0);
            SetSck(true);
            SetSck(false);
        }
    }
    return in;
}

void IspHost::Pulse() {
    SetSck(true);
    SetSck(false);
}

bool IspHost::Enable() {
    return Transfer({0xAC, 0x53, 0x00, 0x00})[2] == 0x53;
}

unsigned IspHost::EnableWithRetries(unsigned attempts) {
    for (unsigned failed = 0; failed < attempts; ++failed) {
        if (Enable())
            return failed;
        Pulse();
    }
    return attempts;
}

std::uint8_t IspHost::ReadFlash(unsigned word, bool high) {
    return Transfer({static_cast<std::uint8_t>(high ? 0x28 : 0x20),
                     static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word), 0})[3];
}

void IspHost::WriteFlash(unsigned word, bool high, std::uint8_t data) {
    Transfer({static_cast<std::uint8_t>(high ? 0x48 : 0x40), static_cast<std::uint8_t>(word >> 8),
              static_cast<std::uint8_t>(word), data});
}

std::uint8_t IspHost::ReadEeprom(unsigned address) {
    return Transfer(
        {0xA0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), 0})[3];
}

void IspHost::WriteEeprom(unsigned address, std::uint8_t data) {
    Transfer(
        {0xC0, static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address), data});
}

std::uint8_t IspHost::ReadSignature(unsigned index) {
    return Transfer({0x30, 0x00, static_cast<std::uint8_t>(index), 0x00})[3];
}

std::uint8_t IspHost::ReadLockAndFuses() {
    return Transfer({0x58, 0x00, 0x00, 0x00})[3];
}

void IspHost::ChipErase() {
    Transfer({0xAC, 0x80, 0x00, 0x00});
}

void IspHost::WriteLockBits(std::uint8_t second) {
    Transfer({0xAC, second, 0x00, 0x00});
}

} // namespace testing_support
