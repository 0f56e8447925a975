#include "isp/ChipIdentity.h"

#include "isp/Instructions.h"

#include <cstdio>

namespace isp {

namespace {

using namespace isp::at90s8535;

std::string Byte(BYTE value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

} // namespace

bool ChipIdentity::IsAt90s8535() const {
    return signature[0] == kSignature[0] && signature[1] == kSignature[1] &&
           signature[2] == kSignature[2];
}

bool ChipIdentity::SignatureHidden() const {
    return lockMode == 3 || (signature[0] == 0x00 && signature[1] == 0x01 && signature[2] == 0x02);
}

ChipIdentity ReadChipIdentity(SerialLink& link, const std::function<void()>& beforeInstruction) {
    const auto before = [&] {
        if (beforeInstruction)
            beforeInstruction();
    };
    ChipIdentity chip;
    for (BYTE i = 0; i < 3; ++i) {
        before();
        chip.signature[i] = ReadSignatureByte(link, i);
    }
    before();
    chip.lockAndFuses = ReadLockAndFuseBits(link);
    const bool lb1 = (chip.lockAndFuses & kLockBit1) == 0;
    const bool lb2 = (chip.lockAndFuses & kLockBit2) == 0;
    chip.lockMode = lb1 && lb2 ? 3 : (lb1 || lb2) ? 2 : 1;
    chip.fstrtProgrammed = (chip.lockAndFuses & kFstrt) == 0;
    // A chip whose lock bits read unprogrammed but which hides its signature the way lock
    // mode 3 does is taken at its behaviour.
    if (chip.signature[0] == 0x00 && chip.signature[1] == 0x01 && chip.signature[2] == 0x02)
        chip.lockMode = 3;
    return chip;
}

std::string SignatureText(const std::array<BYTE, 3>& signature) {
    char text[16];
    std::snprintf(text, sizeof text, "%02X %02X %02X", signature[0], signature[1], signature[2]);
    return text;
}

std::string SignatureMeaning(const std::array<BYTE, 3>& s) {
    if (s[0] == 0xFF && s[1] == 0xFF && s[2] == 0xFF)
        return "no answer: MISO reads high throughout";
    if (s[0] == 0x00 && s[1] == 0x00 && s[2] == 0x00)
        return "no answer: MISO reads low throughout";
    if (s[0] == 0x00 && s[1] == 0x01 && s[2] == 0x02)
        return "unreadable: the chip is in lock mode 3";
    std::string maker = s[0] == 0x1E ? "Atmel" : "not Atmel's maker code (1E)";
    std::string flash;
    switch (s[1]) {
    case 0x90:
        flash = "1 KB flash";
        break;
    case 0x91:
        flash = "2 KB flash";
        break;
    case 0x92:
        flash = "4 KB flash";
        break;
    case 0x93:
        flash = "8 KB flash";
        break;
    case 0x94:
        flash = "16 KB flash";
        break;
    default:
        flash = "flash size code " + Byte(s[1]);
        break;
    }
    if (s[0] == 0x1E && s[1] == 0x93 && s[2] == 0x03)
        return "Atmel, 8 KB flash, AT90S8535";
    return maker + ", " + flash + ", part " + Byte(s[2]) + ": not an AT90S8535";
}

std::string LockModeMeaning(int mode) {
    switch (mode) {
    case 1:
        return "1 (no lock)";
    case 2:
        return "2 (further programming disabled)";
    default:
        return "3 (programming and reading disabled)";
    }
}

std::string FstrtMeaning(bool programmed) {
    return programmed ? "programmed (short start-up time)" : "unprogrammed (long start-up time)";
}

} // namespace isp
