// What a chip of the family keeps when its power is off: the flash, the EEPROM, the lock
// bits and the fuses, and which part it is. Bits hold the chip's own polarity: an erased
// byte reads 0xFF, and a fuse or lock bit is "programmed" when the chip reads it as 0. The
// arrays are as large as the largest part's memories; a smaller part uses their start.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// The largest part's: 16K words (word w at 2w, low, and 2w + 1, high), 1 KB of EEPROM.
inline constexpr std::size_t kFlashBytes = 32768;
inline constexpr std::size_t kFlashWords = kFlashBytes / 2;
inline constexpr std::size_t kEepromBytes = 1024;

struct ChipContents {
    std::array<std::uint8_t, kFlashBytes> flash;
    std::array<std::uint8_t, kEepromBytes> eeprom;
    bool lockBit1Programmed = false;  // lock mode 2: no further programming
    bool lockBit2Programmed = false;  // with LB1, lock mode 3: no reading either
    bool fstrtProgrammed = false;     // the fuse in bit 0 (FSTRT; RCEN on the AT90S2343)
    std::uint8_t fuseByte = 0xFF;     // the parts whose fuses are a byte of their own (the low one)
    std::uint8_t fuseHighByte = 0xFF; // the parts with a high fuse byte
    std::uint8_t bootLockBits = 0x0F; // the ATmegas' BLB12, BLB11, BLB02, BLB01 (bits 3..0)
    std::string part = "AT90S8535";

    ChipContents() { Erase(); }

    // What Chip Erase leaves: memories at 0xFF and the lock bits unprogrammed (the fuse
    // keeps its value, as on the chip).
    void Erase() {
        flash.fill(0xFF);
        eeprom.fill(0xFF);
        lockBit1Programmed = false;
        lockBit2Programmed = false;
        bootLockBits = 0x0F;
    }

    bool operator==(const ChipContents&) const = default;
};

} // namespace sim
