#include "isp/ChipIdentity.h"

#include "isp/Instructions.h"

#include <cstdio>

namespace isp {

namespace {

std::string Byte(BYTE value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

bool HiddenPattern(const std::array<BYTE, 3>& s) {
    return s[0] == 0x00 && s[1] == 0x01 && s[2] == 0x02;
}

} // namespace

bool ChipIdentity::IsAt90s8535() const {
    return signature == DefaultPart().signature;
}

bool ChipIdentity::SignatureHidden() const {
    return lockMode == 3 || HiddenPattern(signature);
}

std::array<BYTE, 3> ReadSignature(SerialLink& link,
                                  const std::function<void()>& beforeInstruction) {
    std::array<BYTE, 3> signature{};
    for (BYTE i = 0; i < 3; ++i) {
        if (beforeInstruction)
            beforeInstruction();
        signature[i] = ReadSignatureByte(link, i);
    }
    return signature;
}

FuseBytes ReadFuseBytes(SerialLink& link, const std::function<void()>& beforeInstruction) {
    FuseBytes bytes;
    if (beforeInstruction)
        beforeInstruction();
    bytes.low = ReadFuseBits(link);
    if (beforeInstruction)
        beforeInstruction();
    bytes.high = ReadFuseHighBits(link);
    return bytes;
}

ChipIdentity ReadChipIdentity(SerialLink& link, const std::function<void()>& beforeInstruction) {
    return ReadChipIdentity(link, DefaultPart(), beforeInstruction);
}

ChipIdentity ReadChipIdentity(SerialLink& link, const Part& part,
                              const std::function<void()>& beforeInstruction) {
    const auto before = [&] {
        if (beforeInstruction)
            beforeInstruction();
    };
    ChipIdentity chip;
    chip.part = &part;
    chip.signature = ReadSignature(link, beforeInstruction);
    bool lb1 = false;
    bool lb2 = false;
    switch (part.lockRead) {
    case LockRead::Bits7And6:
        before();
        chip.lockAndFuses = ReadLockAndFuseBits(link);
        lb1 = (chip.lockAndFuses & 0x80) == 0;
        lb2 = (chip.lockAndFuses & 0x40) == 0;
        break;
    case LockRead::Bits2And1:
        before();
        chip.lockAndFuses = ReadLockAndFuseBits(link);
        lb1 = (chip.lockAndFuses & 0x02) == 0;
        lb2 = (chip.lockAndFuses & 0x04) == 0;
        break;
    case LockRead::Bits1And0:
        before();
        chip.lockAndFuses = ReadLockAndFuseBits(link);
        lb1 = (chip.lockAndFuses & 0x01) == 0;
        lb2 = (chip.lockAndFuses & 0x02) == 0;
        break;
    case LockRead::NotReadable:
        chip.lockBitsRead = false;
        break;
    }
    chip.lockMode = lb1 && lb2 ? 3 : (lb1 || lb2) ? 2 : 1;
    switch (part.fuseAccess) {
    case FuseAccess::BitZeroOfLockByte:
        chip.fuses = chip.lockAndFuses;
        chip.hasFuses = true;
        chip.fstrtProgrammed = (chip.lockAndFuses & 0x01) == 0;
        break;
    case FuseAccess::LowBitsOfSecondByte:
    case FuseAccess::FourthByte:
        before();
        chip.fuses = ReadFuseBits(link);
        chip.hasFuses = true;
        break;
    case FuseAccess::LowAndHighBytes: {
        const FuseBytes bytes = ReadFuseBytes(link, before);
        chip.fuses = bytes.low;
        chip.hasFuses = true;
        chip.highFuses = bytes.high;
        chip.hasHighFuses = true;
        break;
    }
    case FuseAccess::None:
        break;
    }
    if (part.bHasCalibration && part.nCalibrationBytes > 1) {
        for (unsigned i = 0; i < part.nCalibrationBytes && i < chip.calibrations.size(); ++i) {
            before();
            chip.calibrations[i] = ReadCalibrationByte(link, static_cast<BYTE>(i));
            chip.nCalibrations = i + 1;
        }
        chip.calibration = chip.calibrations[0];
        chip.hasCalibration = true;
    } else if (part.bHasCalibration) {
        before();
        chip.calibration = ReadCalibrationByte(link);
        chip.hasCalibration = true;
    }
    // A chip whose lock bits read unprogrammed (or cannot be read) but which hides its
    // signature the way lock mode 3 does is taken at its behaviour.
    if (HiddenPattern(chip.signature))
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
    if (HiddenPattern(s))
        return "unreadable: the chip is in lock mode 3";
    if (const Part* part = PartWithSignature(s))
        return "Atmel, " + part->FlashSizeText() + " flash, " + part->name;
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
    case 0x95:
        flash = "32 KB flash";
        break;
    default:
        flash = "flash size code " + Byte(s[1]);
        break;
    }
    return maker + ", " + flash + ", part " + Byte(s[2]) + ": no part in Tarvik's table";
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

std::string FuseBitsText(const Part& part, BYTE fuses, const char* separator) {
    return FuseBitsText(part.Fuses(), fuses, separator);
}

std::string FuseBitsText(std::span<const FuseBit> bits, BYTE fuses, const char* separator) {
    std::string text;
    for (const FuseBit& bit : bits) {
        const bool programmed = (fuses & bit.nMask) == 0;
        if (!text.empty())
            text += separator;
        text += std::string(bit.name) + ": " + (programmed ? "programmed (" : "unprogrammed (") +
                (programmed ? bit.pszProgrammed : bit.pszUnprogrammed) + ")";
    }
    return text;
}

std::string FuseBytesText(const ChipIdentity& chip) {
    if (!chip.hasHighFuses || chip.part == nullptr)
        return {};
    const Part& part = *chip.part;
    char bytes[64];
    std::snprintf(bytes, sizeof bytes, "Fuses: low 0x%02X, high 0x%02X\n", chip.fuses,
                  chip.highFuses);
    std::string text = bytes;
    text += "Clock: " + ClockSourceText(part, chip.fuses) + "\n";
    text += FuseBitsText(part, chip.fuses) + "\n" + FuseBitsText(part.HighFuses(), chip.highFuses);
    if (chip.nCalibrations > 0) {
        text += "\nCalibration bytes (1, 2, 4, 8 MHz):";
        for (unsigned i = 0; i < chip.nCalibrations; ++i) {
            std::snprintf(bytes, sizeof bytes, " 0x%02X", chip.calibrations[i]);
            text += bytes;
        }
    }
    return text;
}

ClockSource ClockSourceOf(const Part& part, BYTE lowFuses) {
    if (part.clockSelect != ClockSelect::Cksel3To0)
        return ClockSource::None;
    const unsigned cksel = lowFuses & 0x0F;
    if (cksel == 0x0)
        return ClockSource::ExternalClock;
    if (cksel <= 0x4)
        return ClockSource::InternalRc;
    if (cksel <= 0x8)
        return ClockSource::ExternalRc;
    if (cksel == 0x9)
        return ClockSource::LowFrequencyCrystal;
    return ClockSource::Crystal;
}

std::string ClockSourceText(const Part& part, BYTE lowFuses) {
    static const char* const kRcMegahertz[] = {"", "1", "2", "4", "8"};
    switch (ClockSourceOf(part, lowFuses)) {
    case ClockSource::None:
        return {};
    case ClockSource::ExternalClock:
        return "an external clock on XTAL1";
    case ClockSource::InternalRc:
        return std::string("the internal RC oscillator at ") + kRcMegahertz[lowFuses & 0x0F] +
               " MHz";
    case ClockSource::ExternalRc:
        return "an external RC oscillator";
    case ClockSource::LowFrequencyCrystal:
        return "a low-frequency (watch) crystal";
    case ClockSource::Crystal:
        return "an external crystal or ceramic resonator";
    }
    return {};
}

bool ClockSourceNeedsBoard(ClockSource source) {
    return source != ClockSource::None && source != ClockSource::InternalRc;
}

} // namespace isp
