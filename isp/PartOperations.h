// The steps of a programming run on a part, for a front end that orders them itself
// (tarvik-cli): each is complete in itself (the instruction and the wait the part needs
// after it), so that no front end composes instructions of its own. All run on a chip in
// programming mode.
#pragma once

#include "base/WinTypes.h"
#include "isp/Part.h"

#include <functional>
#include <span>

namespace isp {

class SerialLink;
struct EnableAttempts;

// For a part without the Programming Enable echo: whether the chip answers as that part,
// by its signature. With nullptr, any part of the table without the echo.
std::function<bool()> AnswersWithoutEcho(SerialLink& link, const Part* part);

// Reset and Programming Enable, the RESET pulse not before nPulseNotBeforeUs; FALSE when
// the chip does not answer. part may be nullptr when the part is not known yet; seen, when
// given, receives what the attempts saw.
BOOL EnterProgramming(SerialLink& link, const Part* part, std::uint64_t nPulseNotBeforeUs = 0,
                      EnableAttempts* seen = nullptr);
// Chip Erase, its wait, then (as every part of the family needs before it takes another
// instruction) a RESET pulse once the part's longest erase time has passed and programming
// mode entered again. FALSE when the chip does not answer after it.
BOOL EraseChip(SerialLink& link, const Part& part);

// One byte written and waited for as the timing policy does it.
void WriteFlashByteAndWait(SerialLink& link, DWORD nByte, BYTE nValue);
void WriteEepromByteAndWait(SerialLink& link, DWORD nAddress, BYTE nValue);

// A page of a page-mode part, from its first byte nPageStart: every byte of it (pageBytes,
// the part's page size) loaded into the page buffer, the low byte of each word before its
// high byte, then Write Program Memory Page, then the wait: polled on the first byte of the
// page that is not 0xFF (a byte of a page being written reads 0xFF), or the full wait where
// the page holds none. pWrittenAtUs, when given, receives the moment the page write began.
void WriteFlashPageAndWait(SerialLink& link, DWORD nPageStart, std::span<const BYTE> pageBytes,
                           std::uint64_t* pWrittenAtUs = nullptr);
// Whether every byte is 0xFF: such a page needs no write after an erase, and without one
// loading 0xFF cannot change a flash bit.
bool AllErased(std::span<const BYTE> bytes);

// Write Lock Bits as the part carries them, for the bits nSecondByte asks for in the AT90S
// way (a 0 in bit 1 asks for LB1, in bit 2 for LB2).
void SendLockBits(SerialLink& link, const Part& part, BYTE nSecondByte);

// The second byte of Write Lock Bits for lock mode 2 (LB1) or 3 (LB1 and LB2).
BYTE LockModeSecondByte(const Part& part, int nMode);
// Write Lock Bits for the mode and its wait.
void WriteLockMode(SerialLink& link, const Part& part, int nMode);

// The fuse bits in the part's own layout (as ChipIdentity::fuses reads them), written the
// part's way, with the wait after it. Only the writable bits are sent; FALSE when the part
// has no fuse the serial interface can write.
BOOL WriteFuses(SerialLink& link, const Part& part, BYTE nFuses);
// The high fuse byte of a part that has one, with the wait; FALSE on any other part.
BOOL WriteHighFuses(SerialLink& link, const Part& part, BYTE nFuses);

} // namespace isp
