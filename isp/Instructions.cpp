#include "isp/Instructions.h"

#include "isp/SerialLink.h"

namespace isp {

namespace {

// Sends one instruction and gives back the fourth byte received, where every read answers.
BYTE Send(SerialLink& link, BYTE b0, BYTE b1, BYTE b2, BYTE b3) {
    const BYTE out[4] = {b0, b1, b2, b3};
    BYTE in[4] = {};
    link.SendInstructionFormat(out, in);
    return in[3];
}

} // namespace

BYTE ProgramMemoryInstruction(SerialLink& link, BYTE nOpcode, DWORD nWord, BYTE nData) {
    return Send(link, nOpcode, static_cast<BYTE>(nWord >> 8), static_cast<BYTE>(nWord & 0xFF),
                nData);
}

void ChipErase(SerialLink& link) {
    Send(link, 0xAC, 0x80, 0x00, 0x00);
}

BYTE ReadFlashByte(SerialLink& link, DWORD nByte) {
    return ProgramMemoryInstruction(link, (nByte & 1) != 0 ? kReadFlashHigh : kReadFlashLow,
                                    nByte / 2, 0x00);
}

void WriteFlashByte(SerialLink& link, DWORD nByte, BYTE nValue) {
    ProgramMemoryInstruction(link, (nByte & 1) != 0 ? kWriteFlashHigh : kWriteFlashLow, nByte / 2,
                             nValue);
}

BYTE ReadEepromByte(SerialLink& link, DWORD nAddress) {
    return Send(link, 0xA0, static_cast<BYTE>((nAddress >> 8) & 0x03),
                static_cast<BYTE>(nAddress & 0xFF), 0x00);
}

void WriteEepromByte(SerialLink& link, DWORD nAddress, BYTE nValue) {
    Send(link, 0xC0, static_cast<BYTE>((nAddress >> 8) & 0x03), static_cast<BYTE>(nAddress & 0xFF),
         nValue);
}

BYTE ReadSignatureByte(SerialLink& link, BYTE nIndex) {
    return Send(link, 0x30, 0x00, static_cast<BYTE>(nIndex & 0x03), 0x00);
}

BYTE ReadLockAndFuseBits(SerialLink& link) {
    return Send(link, 0x58, 0x00, 0x00, 0x00);
}

BYTE ReadFuseBits(SerialLink& link) {
    return Send(link, 0x50, 0x00, 0x00, 0x00);
}

BYTE ReadCalibrationByte(SerialLink& link) {
    return Send(link, 0x38, 0x00, 0x00, 0x00);
}

void WriteFuseBitsInSecondByte(SerialLink& link, BYTE nBits) {
    Send(link, 0xAC, static_cast<BYTE>(0xA0 | (nBits & 0x1F)), 0x00, 0x00);
}

void WriteFuseByte(SerialLink& link, BYTE nFuses) {
    Send(link, 0xAC, 0xA0, 0x00, nFuses);
}

void LoadProgramMemoryPage(SerialLink& link, DWORD nByte, BYTE nValue) {
    ProgramMemoryInstruction(link, (nByte & 1) != 0 ? kWriteFlashHigh : kWriteFlashLow, nByte / 2,
                             nValue);
}

void WriteProgramMemoryPage(SerialLink& link, DWORD nWord) {
    ProgramMemoryInstruction(link, 0x4C, nWord, 0x00);
}

BYTE ReadFuseHighBits(SerialLink& link) {
    return Send(link, 0x58, 0x08, 0x00, 0x00);
}

void WriteFuseHighByte(SerialLink& link, BYTE nFuses) {
    Send(link, 0xAC, 0xA8, 0x00, nFuses);
}

BYTE ReadCalibrationByte(SerialLink& link, BYTE nIndex) {
    return Send(link, 0x38, 0x00, nIndex, 0x00);
}

void WriteLockByte(SerialLink& link, BYTE nLockByte) {
    Send(link, 0xAC, 0xE0, 0x00, nLockByte);
}

void WriteLockBits(SerialLink& link, BYTE nSecondByte) {
    Send(link, 0xAC, nSecondByte, 0x00, 0x00);
}

// 1010 1100 1011 111F: a 0 in F programs the fuse.
void WriteFstrt(SerialLink& link, BOOL bProgrammed) {
    Send(link, 0xAC, bProgrammed ? 0xBE : 0xBF, 0x00, 0x00);
}

} // namespace isp
