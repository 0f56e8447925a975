// The simulated chip's own description of each part it can be, written from the parts'
// datasheets (their serial programming chapters). It is the hardware's, not the engine's:
// the engine's table lives in isp/, which the simulated hardware may not use, so that a
// wrong figure there shows against this chip instead of agreeing with itself.
#pragma once

#include "sim/ChipMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace sim {

// Which bits of Read Lock Bits (0x58) show LB1 and LB2.
enum class LockBitsRead {
    None,      // no such instruction: the chip echoes as for any it does not know
    Bits7And6, // 12Sx xxxF: LB1, LB2, SPIEN (programmed), the bit-0 fuse
    Bits2And1, // xxxx x21x
    Bits1And0, // xxBB BB21, written in the fourth byte of 1010 1100 111x xxxx
};

// How Write Fuse Bits reaches the fuses.
enum class FuseWrite {
    None,
    BitZero,           // 1010 1100 1011 111F, read back in bit 0 of Read Lock Bits
    SecondByteLowBits, // 1010 1100 101b bbbb, read with Read Fuse Bits (0x50)
    FourthByte,        // 1010 1100 101x xxxx with the byte last, read with 0x50
    // A low and a high byte: 1010 1100 1010 0000 and 1010 1100 1010 1000 with the byte
    // last, read with 0x50 0x00 and 0x58 0x08.
    LowAndHigh,
};

// What the board around the chip offers as a clock, besides the chip's own RC oscillator.
enum class BoardClock { None, ExternalClock, ExternalRc, LowFrequencyCrystal, Crystal };

struct PartModel {
    const char* name;
    std::array<std::uint8_t, 3> signature;
    std::size_t flashBytes; // a power of two: higher address bits are ignored
    std::size_t eepromBytes;
    std::uint8_t flashBusy;        // a flash cell being written reads this
    std::uint8_t eepromBusyFirst;  // an EEPROM cell while it is erased (the first half)
    std::uint8_t eepromBusySecond; // and while it is written
    bool echoes;                   // echoes each byte one byte later
    LockBitsRead lockRead;         // Bits1And0 too: the ATmega lock byte, xxBB BB21
    FuseWrite fuseWrite;
    std::uint8_t fuseWritable; // the fuse bits Write Fuse Bits can change
    std::uint8_t fusePowerUp;  // the fuse byte of a new chip (SPIEN programmed)
    bool hasCalibration;
    std::uint8_t calibration;
    ChipTimings timings;
    // The page-mode parts (the ATmegas); the byte-mode rows leave these as they are.
    std::size_t pageBytes = 0;        // 0: a byte at a time
    bool eraseNeedsResetPulse = true; // every AT90S part; no ATmega
    std::uint8_t fuseHighWritable = 0x00;
    std::uint8_t fuseHighPowerUp = 0xFF;
    std::array<std::uint8_t, 4> calibrations{}; // 0x38 00 b: the RC oscillator's values
    std::size_t calibrationCount = 0;
    std::uint8_t rstdisblMask = 0x00; // the high fuse bit that turns RESET into an I/O pin
    std::uint8_t eesaveMask = 0x00;   // the high fuse bit that keeps the EEPROM through erase
    bool ckselInLowFuse = false;      // CKSEL3..0 in bits 3..0 of the low fuse byte
};

const PartModel& DefaultPartModel(); // the AT90S8535
// By name ("AT90S2313") or short id ("at90s2313", "2313"), any letter case; nullptr when
// the simulated chip cannot be that part.
const PartModel* FindPartModel(const std::string& name);

} // namespace sim
