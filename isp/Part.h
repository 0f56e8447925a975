// One chip of the family as the engine needs to know it: a row of the parts table
// (isp/PartsTable.cpp). Every operation is written once against a row; nothing outside the
// table names a part's sizes, waits, busy values or lock and fuse layout.
//
// Polarity is the chip's own throughout: a lock or fuse bit reads 0 when it is programmed.
#pragma once

#include "base/WinTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace isp {

// The waits a datasheet gives for one supply voltage, in microseconds.
struct SupplyWaits {
    unsigned nMillivolts;
    std::uint32_t nFlashWriteUs;  // t_WD_FLASH (t_WD_PROG where one figure covers both)
    std::uint32_t nEepromWriteUs; // t_WD_EEPROM
    std::uint32_t nChipEraseUs;   // t_WD_ERASE
};

// Where Read Lock Bits (0x58) puts LB1 and LB2, if the part has that instruction.
enum class LockRead {
    NotReadable, // no instruction reads them over the serial interface
    Bits7And6,   // 12Sx xxxF: LB1 bit 7, LB2 bit 6 (with SPIEN and a fuse in the same byte)
    Bits2And1,   // xxxx x21x: LB2 bit 2, LB1 bit 1
    // The ATmega lock byte, xxBB BB21: LB2 bit 1, LB1 bit 0, the boot lock bits above them.
    Bits1And0,
};

// How Write Lock Bits carries the bits asked for.
enum class LockWrite {
    SecondByte, // 1010 1100 111x x21x: a 0 in bit 1 programs LB1, in bit 2 LB2
    FourthByte, // 1010 1100 111x xxxx, then 11BB BB21 in the fourth byte
};

// How the clock source is chosen, where the fuses choose it.
enum class ClockSelect {
    None,
    // CKSEL3..0 in bits 3..0 of the low fuse byte: 0000 an external clock, 0001 to 0100
    // the calibrated internal RC oscillator, 0101 to 1000 an external RC oscillator, 1001 a
    // low-frequency crystal, 1010 to 1111 a crystal or ceramic resonator.
    Cksel3To0,
};

// How the part's fuse bits travel over the serial interface.
enum class FuseAccess {
    None,
    // One fuse in bit 0 of the Read Lock and Fuse Bits answer; written with
    // 1010 1100 1011 111F.
    BitZeroOfLockByte,
    // Read Fuse Bits (0x50) answers them in the fourth byte; Write Fuse Bits carries the
    // writable bits in the low five bits of the second byte (1010 1100 101b bbbb).
    LowBitsOfSecondByte,
    // Read Fuse Bits (0x50) answers them in the fourth byte; Write Fuse Bits
    // (1010 1100 101x xxxx) carries the byte in the fourth.
    FourthByte,
    // A low and a high fuse byte: read with 0x50 0x00 and 0x58 0x08, written with
    // 0xAC 0xA0 and 0xAC 0xA8, each with the byte in the fourth.
    LowAndHighBytes,
};

struct FuseBit {
    const char* name;
    BYTE nMask; // in the byte the read answers with
    bool bWritable;
    const char* pszProgrammed;   // what a programmed (0) bit means
    const char* pszUnprogrammed; // what an unprogrammed (1) bit means
};

struct Part {
    const char* name;               // "AT90S8535"
    std::array<const char*, 3> ids; // short names users type: "at90s8535", "8535"
    std::array<BYTE, 3> signature;  // Read Signature Bytes 0 to 2
    std::uint32_t nFlashBytes;      // 2 bytes to a word
    std::uint32_t nEepromBytes;
    std::array<SupplyWaits, 4> waits; // the datasheet's columns, lowest supply first
    std::size_t nWaitColumns;
    BYTE nFlashBusy;            // a flash byte reads this while it is written
    BYTE nEepromBusyFirst;      // an EEPROM byte while it is erased...
    BYTE nEepromBusySecond;     // ...and then while it is written
    bool bFlashPolling;         // whether a written flash byte can be polled at all
    bool bEchoesEnable;         // Programming Enable echoes 0x53 in the third byte
    bool bEraseNeedsResetPulse; // RESET pulse after Chip Erase before the next instruction
    // Second byte of Write Lock Bits asking for neither bit; bit 1 cleared asks for LB1,
    // bit 2 for LB2.
    BYTE nLockWriteBase;
    LockRead lockRead;
    FuseAccess fuseAccess;
    std::array<FuseBit, 8> fuseBits;
    std::size_t nFuseBits;
    bool bFusePowerCycle;     // a changed fuse takes effect only at the next power-up
    bool bHasCalibration;     // Read Calibration Byte (0x38) answers
    std::uint32_t nPageBytes; // 0: written a byte at a time
    const char* source;       // where the row's figures come from
    // What the page-mode parts add; the byte-mode rows leave these as they are.
    LockWrite lockWrite = LockWrite::SecondByte;
    std::array<FuseBit, 8> highFuseBits{}; // the high fuse byte, for LowAndHighBytes
    std::size_t nHighFuseBits = 0;
    BYTE nFusePowerUp = 0xFF;       // the (low) fuse byte of a new chip
    BYTE nHighFusePowerUp = 0xFF;   // the high fuse byte of a new chip
    unsigned nCalibrationBytes = 1; // with bHasCalibration: 0x38 00 0b 00 for b below it
    ClockSelect clockSelect = ClockSelect::None;

    std::uint32_t FlashWords() const { return nFlashBytes / 2; }
    std::span<const FuseBit> Fuses() const { return {fuseBits.data(), nFuseBits}; }
    std::span<const FuseBit> HighFuses() const { return {highFuseBits.data(), nHighFuseBits}; }
    bool PageMode() const { return nPageBytes != 0; }
    bool HasHighFuses() const { return fuseAccess == FuseAccess::LowAndHighBytes; }
    // The high fuse bit of this name; nullptr when the part has none.
    const FuseBit* HighFuse(const char* name) const;
    bool LockBitsReadable() const { return lockRead != LockRead::NotReadable; }
    // The longest waits of the datasheet, at the lowest supply voltage it lists.
    std::uint32_t LongestFlashWriteUs() const;
    std::uint32_t LongestEepromWriteUs() const;
    std::uint32_t LongestChipEraseUs() const;
    // Whether a written byte of this value can be told from a byte still being written.
    bool FlashValuePollable(BYTE nValue) const;
    bool EepromValuePollable(BYTE nValue) const;
    // "1 KB" for the flash, "64 bytes" for the EEPROM.
    std::string FlashSizeText() const;
    std::string EepromSizeText() const;
};

// Every part, in the order of the table.
std::span<const Part> Parts();
// The AT90S8535: the part of a window nobody has told otherwise.
const Part& DefaultPart();
// By name or short id, in any letter case; nullptr when no row has it.
const Part* FindPart(const std::string& name);
// The row with these signature bytes; nullptr when none has them.
const Part* PartWithSignature(const std::array<BYTE, 3>& signature);

} // namespace isp
