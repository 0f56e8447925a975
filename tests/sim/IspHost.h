// A serial programmer for the tests, written from the chip's programming sequence: it
// moves the adapter's lines by writing the raw port registers of a simulated PC and reads
// MISO from the raw status register, the way any program on a real PC would.
#pragma once

#include "sim/IoSpace.h"

#include <array>
#include <cstdint>

namespace testing_support {

using Frame = std::array<std::uint8_t, 4>;

class IspHost {
public:
    IspHost(sim::IoSpace& io, std::uint16_t base) : m_io(io), m_base(base) {}

    void SetSck(bool high) { SetDataBit(0x01, high); }
    void SetReset(bool high) { SetDataBit(0x02, high); }
    // STROBE is inverted between control bit 0 and its pin.
    void SetMosi(bool high);
    // ACK (status bit 6) is not inverted.
    bool Miso();

    // SCK low, a positive RESET pulse, RESET held low and the 20 ms the chip needs.
    void ResetForProgramming();
    // Four bytes out, four bytes in, most significant bit first: each bit is read where
    // the chip left it after the previous falling edge, then clocked in with SCK.
    Frame Transfer(const Frame& out);
    // One positive SCK pulse, the resynchronising pulse of a failed Programming Enable.
    void Pulse();
    // Programming Enable; true when the chip echoed 0x53 in the third byte.
    bool Enable();
    // Enable, and on failure one SCK pulse and again, up to attempts times; the number of
    // failed attempts before the echo came, or attempts when it never did.
    unsigned EnableWithRetries(unsigned attempts);

    std::uint8_t ReadFlash(unsigned word, bool high);
    void WriteFlash(unsigned word, bool high, std::uint8_t data);
    std::uint8_t ReadEeprom(unsigned address);
    void WriteEeprom(unsigned address, std::uint8_t data);
    std::uint8_t ReadSignature(unsigned index);
    std::uint8_t ReadLockAndFuses();
    void ChipErase();
    void WriteLockBits(std::uint8_t second);

private:
    void SetDataBit(std::uint8_t mask, bool high);

    sim::IoSpace& m_io;
    std::uint16_t m_base;
};

} // namespace testing_support
