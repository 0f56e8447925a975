// The family's serial programming instructions as operations on a link whose chip is in
// programming mode. Each sends exactly one four-byte instruction and waits for nothing: the
// caller orders the waits (TimingPolicy) around them, as each device operation needs.
// Flash bytes are addressed as in the image: byte b is the low byte of word b / 2 at even b,
// its high byte at odd b.
#pragma once

#include "base/WinTypes.h"

#include <cstdint>

namespace isp {

class SerialLink;

// Program memory instruction opcodes; the second and third bytes carry the word address.
constexpr BYTE kReadFlashLow = 0x20;
constexpr BYTE kReadFlashHigh = 0x28;
constexpr BYTE kWriteFlashLow = 0x40;
constexpr BYTE kWriteFlashHigh = 0x48;

// One program memory instruction for word nWord; the fourth byte received.
BYTE ProgramMemoryInstruction(SerialLink& link, BYTE nOpcode, DWORD nWord, BYTE nData);

void ChipErase(SerialLink& link);
BYTE ReadFlashByte(SerialLink& link, DWORD nByte);
void WriteFlashByte(SerialLink& link, DWORD nByte, BYTE nValue);
BYTE ReadEepromByte(SerialLink& link, DWORD nAddress);
void WriteEepromByte(SerialLink& link, DWORD nAddress, BYTE nValue);
// nIndex 0, 1 or 2: the part's signature bytes, unless the chip is in lock mode 3.
BYTE ReadSignatureByte(SerialLink& link, BYTE nIndex);
BYTE ReadLockAndFuseBits(SerialLink& link);
// Read Fuse Bits (0x50): the parts whose fuses are a byte of their own.
BYTE ReadFuseBits(SerialLink& link);
// Read Calibration Byte (0x38).
BYTE ReadCalibrationByte(SerialLink& link);
// Write Fuse Bits as 1010 1100 101b bbbb: nBits are the five low bits of the second byte.
void WriteFuseBitsInSecondByte(SerialLink& link, BYTE nBits);
// Write Fuse Bits as 1010 1100 1010 0000 with the fuse byte in the fourth.
void WriteFuseByte(SerialLink& link, BYTE nFuses);
// The page-mode parts: Load Program Memory Page of byte nByte (low byte 0x40 at even nByte,
// high byte 0x48 at odd) into the page buffer, and Write Program Memory Page (0x4C) of the
// page that holds word nWord.
void LoadProgramMemoryPage(SerialLink& link, DWORD nByte, BYTE nValue);
void WriteProgramMemoryPage(SerialLink& link, DWORD nWord);
// Read Fuse High Bits (0x58 0x08) and Write Fuse High Bits (0xAC 0xA8, the byte in the fourth).
BYTE ReadFuseHighBits(SerialLink& link);
void WriteFuseHighByte(SerialLink& link, BYTE nFuses);
// Read Calibration Byte nIndex (0x38 0x00 nIndex): the parts with several.
BYTE ReadCalibrationByte(SerialLink& link, BYTE nIndex);
// Write Lock Bits as 1010 1100 1110 0000 with the lock byte (11BB BB21) in the fourth.
void WriteLockByte(SerialLink& link, BYTE nLockByte);
// nSecondByte as Write Lock Bits carries it (LockModeSecondByte of the part).
void WriteLockBits(SerialLink& link, BYTE nSecondByte);
// bProgrammed TRUE programs FSTRT (the short start-up time), FALSE leaves it unprogrammed.
void WriteFstrt(SerialLink& link, BOOL bProgrammed);

} // namespace isp
