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

BYTE LockModeSecondByte(const Part& part, int nMode) {
    return static_cast<BYTE>(part.nLockWriteBase & (nMode >= 3 ? ~0x06 : ~0x02));
}

void WriteLockMode(SerialLink& link, const Part& part, int nMode) {
    WriteLockBits(link, LockModeSecondByte(part, nMode));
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
        WriteFuseByte(link, nFuses);
        break;
    case FuseAccess::None:
        return FALSE;
    }
    link.Timing().FuseWriteWait(link);
    return TRUE;
}

} // namespace isp
