#include "isp/PartOperations.h"

#include "base/Clock.h"
#include "isp/ChipIdentity.h"
#include "isp/Instructions.h"
#include "isp/SerialLink.h"

namespace isp {

std::function<bool()> AnswersWithoutEcho(SerialLink& link, const Part* part) {
    if (part != nullptr && part->bEchoesEnable)
        return {};
    return [&link, part] {
        const std::array<BYTE, 3> signature = ReadSignature(link);
        if (part != nullptr)
            return signature == part->signature;
        const Part* found = PartWithSignature(signature);
        return found != nullptr && !found->bEchoesEnable;
    };
}

BOOL EnterProgramming(SerialLink& link, const Part* part, std::uint64_t nPulseNotBeforeUs,
                      EnableAttempts* seen) {
    link.InitialReset(nPulseNotBeforeUs);
    return link.ProgramEnable(AnswersWithoutEcho(link, part), seen);
}

BOOL EraseChip(SerialLink& link, const Part& part) {
    ChipErase(link);
    const std::uint64_t erased = platform::CurrentClock().NowMicroseconds();
    link.Timing().ChipEraseWait(link);
    if (!part.bEraseNeedsResetPulse)
        return TRUE;
    return EnterProgramming(link, &part, erased + part.LongestChipEraseUs());
}

void WriteFlashByteAndWait(SerialLink& link, DWORD nByte, BYTE nValue) {
    WriteFlashByte(link, nByte, nValue);
    link.Timing().FlashWriteWait(link, nByte, nValue);
}

void WriteEepromByteAndWait(SerialLink& link, DWORD nAddress, BYTE nValue) {
    WriteEepromByte(link, nAddress, nValue);
    link.Timing().EepromWriteWait(link, nAddress, nValue);
}

void WriteFlashPageAndWait(SerialLink& link, DWORD nPageStart, std::span<const BYTE> pageBytes,
                           std::uint64_t* pWrittenAtUs) {
    DWORD pollByte = nPageStart;
    BYTE pollValue = 0xFF;
    bool found = false;
    for (DWORD i = 0; i < pageBytes.size(); ++i) {
        LoadProgramMemoryPage(link, nPageStart + i, pageBytes[i]);
        if (!found && pageBytes[i] != 0xFF) {
            found = true;
            pollByte = nPageStart + i;
            pollValue = pageBytes[i];
        }
    }
    WriteProgramMemoryPage(link, nPageStart / 2);
    if (pWrittenAtUs != nullptr)
        *pWrittenAtUs = platform::CurrentClock().NowMicroseconds();
    // A 0xFF cannot be told from the busy page: FlashWriteWait gives it the full wait.
    link.Timing().FlashWriteWait(link, pollByte, pollValue);
}

bool AllErased(std::span<const BYTE> bytes) {
    for (BYTE b : bytes)
        if (b != 0xFF)
            return false;
    return true;
}

void SendLockBits(SerialLink& link, const Part& part, BYTE nSecondByte) {
    if (part.lockWrite == LockWrite::SecondByte) {
        WriteLockBits(link, nSecondByte);
        return;
    }
    // 11BB BB21: the boot lock bits left unprogrammed (a 1 changes nothing), LB1 bit 0,
    // LB2 bit 1.
    BYTE lockByte = 0xFF;
    if ((nSecondByte & 0x02) == 0)
        lockByte = static_cast<BYTE>(lockByte & ~0x01);
    if ((nSecondByte & 0x04) == 0)
        lockByte = static_cast<BYTE>(lockByte & ~0x02);
    WriteLockByte(link, lockByte);
}

BYTE LockModeSecondByte(const Part& part, int nMode) {
    return static_cast<BYTE>(part.nLockWriteBase & (nMode >= 3 ? ~0x06 : ~0x02));
}

void WriteLockMode(SerialLink& link, const Part& part, int nMode) {
    SendLockBits(link, part, LockModeSecondByte(part, nMode));
    link.Timing().LockBitsWait(link);
}

BOOL WriteFuses(SerialLink& link, const Part& part, BYTE nFuses) {
    switch (part.fuseAccess) {
    case FuseAccess::BitZeroOfLockByte:
        WriteFstrt(link, (nFuses & 0x01) == 0 ? TRUE : FALSE);
        break;
    case FuseAccess::LowBitsOfSecondByte:
        WriteFuseBitsInSecondByte(link, nFuses);
        break;
    case FuseAccess::FourthByte:
    case FuseAccess::LowAndHighBytes:
        WriteFuseByte(link, nFuses);
        break;
    case FuseAccess::None:
        return FALSE;
    }
    link.Timing().FuseWriteWait(link);
    return TRUE;
}

BOOL WriteHighFuses(SerialLink& link, const Part& part, BYTE nFuses) {
    if (!part.HasHighFuses())
        return FALSE;
    WriteFuseHighByte(link, nFuses);
    link.Timing().FuseWriteWait(link);
    return TRUE;
}

} // namespace isp
