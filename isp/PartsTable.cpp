// The parts table: one row per chip of the family, the AT90S parts and the ATtinys written a
// byte at a time, the ATmegas a page at a time. Each row
// names the datasheet its figures come from. The AT90S datasheets give their minimum waits
// after a write (t_WD_PROG, one figure for flash and EEPROM) and after Chip Erase
// (t_WD_ERASE) by supply voltage; every column is kept, lowest supply first. What a chip
// needs beyond the datasheet (the margin of a timing that polls) belongs to the timing, not
// here.
#include "isp/Part.h"

namespace isp {

namespace {

// The AT90S datasheets' table of minimum waits: 3.2 V, 3.6 V, 4.0 V and 5.0 V.
constexpr std::array<SupplyWaits, 4> kAt90sWaits = {{
    {3200, 9'000, 9'000, 18'000},
    {3600, 7'000, 7'000, 14'000},
    {4000, 6'000, 6'000, 12'000},
    {5000, 4'000, 4'000, 8'000},
}};

constexpr FuseBit kSpien{"SPIEN", 0x20, false, "serial programming enabled",
                         "serial programming disabled"};
constexpr FuseBit kFstrt{"FSTRT", 0x01, true, "short start-up time", "long start-up time"};
constexpr FuseBit kRcen{"RCEN", 0x01, true, "internal RC oscillator", "external clock"};

// The AT90S2333 and AT90S4433: Read Fuse Bits answers xx87 6543.
constexpr std::array<FuseBit, 8> kX33Fuses = {{
    {"SPIEN", 0x20, false, "serial programming enabled", "serial programming disabled"},
    {"BODLEVEL", 0x10, true, "brown-out level 4.0 V", "brown-out level 2.7 V"},
    {"BODEN", 0x08, true, "brown-out detection enabled", "brown-out detection disabled"},
    {"CKSEL2", 0x04, true, "clock select bit 2 programmed", "clock select bit 2 unprogrammed"},
    {"CKSEL1", 0x02, true, "clock select bit 1 programmed", "clock select bit 1 unprogrammed"},
    {"CKSEL0", 0x01, true, "clock select bit 0 programmed", "clock select bit 0 unprogrammed"},
}};

constexpr std::array<FuseBit, 8> kTiny12Fuses = {{
    {"BODLEVEL", 0x80, true, "brown-out level 2.7 V", "brown-out level 1.8 V"},
    {"BODEN", 0x40, true, "brown-out detection enabled", "brown-out detection disabled"},
    {"SPIEN", 0x20, false, "serial programming enabled", "serial programming disabled"},
    {"RSTDISBL", 0x10, true, "reset pin disabled", "reset pin enabled"},
    {"CKSEL3", 0x08, true, "clock select bit 3 programmed", "clock select bit 3 unprogrammed"},
    {"CKSEL2", 0x04, true, "clock select bit 2 programmed", "clock select bit 2 unprogrammed"},
    {"CKSEL1", 0x02, true, "clock select bit 1 programmed", "clock select bit 1 unprogrammed"},
    {"CKSEL0", 0x01, true, "clock select bit 0 programmed", "clock select bit 0 unprogrammed"},
}};

constexpr std::array<FuseBit, 8> kTiny15Fuses = {{
    {"BODLEVEL", 0x80, true, "brown-out level 4.0 V", "brown-out level 2.7 V"},
    {"BODEN", 0x40, true, "brown-out detection enabled", "brown-out detection disabled"},
    {"SPIEN", 0x20, false, "serial programming enabled", "serial programming disabled"},
    {"RSTDISBL", 0x10, true, "reset pin disabled", "reset pin enabled"},
    {"CKSEL1", 0x02, true, "start-up time bit 1 programmed", "start-up time bit 1 unprogrammed"},
    {"CKSEL0", 0x01, true, "start-up time bit 0 programmed", "start-up time bit 0 unprogrammed"},
}};

// The ATtiny15's own waits (one column): t_WD_FLASH 4.1 ms, t_WD_EEPROM and t_WD_ERASE 8.2 ms.
constexpr std::array<SupplyWaits, 4> kTiny15Waits = {{{2700, 4'100, 8'200, 8'200}}};

// The ATmega datasheets give one figure each: t_WD_FLASH 4.5 ms (a page), t_WD_EEPROM
// 9.0 ms, t_WD_ERASE 9.0 ms, for the whole supply range (from 2.7 V for the L parts).
constexpr std::array<SupplyWaits, 4> kAtmegaWaits = {{{2700, 4'500, 9'000, 9'000}}};

// The low fuse byte of all five: BODLEVEL, BODEN, SUT1..0, CKSEL3..0.
constexpr std::array<FuseBit, 8> kAtmegaLowFuses = {{
    {"BODLEVEL", 0x80, true, "brown-out level 4.0 V", "brown-out level 2.7 V"},
    {"BODEN", 0x40, true, "brown-out detection enabled", "brown-out detection disabled"},
    {"SUT1", 0x20, true, "start-up time bit 1 programmed", "start-up time bit 1 unprogrammed"},
    {"SUT0", 0x10, true, "start-up time bit 0 programmed", "start-up time bit 0 unprogrammed"},
    {"CKSEL3", 0x08, true, "clock select bit 3 programmed", "clock select bit 3 unprogrammed"},
    {"CKSEL2", 0x04, true, "clock select bit 2 programmed", "clock select bit 2 unprogrammed"},
    {"CKSEL1", 0x02, true, "clock select bit 1 programmed", "clock select bit 1 unprogrammed"},
    {"CKSEL0", 0x01, true, "clock select bit 0 programmed", "clock select bit 0 unprogrammed"},
}};

// Bits 5 to 0 of the high fuse byte, the same on all five.
#define TARVIK_ATMEGA_HIGH_FUSES_5_TO_0                                                            \
    {"SPIEN", 0x20, false, "serial programming enabled", "serial programming disabled"},           \
        {"CKOPT", 0x10, true, "oscillator at full swing (CKOPT)", "oscillator at low power"},      \
        {"EESAVE", 0x08, true, "EEPROM kept through Chip Erase", "EEPROM erased by Chip Erase"},   \
        {"BOOTSZ1", 0x04, true, "boot size bit 1 programmed", "boot size bit 1 unprogrammed"},     \
        {"BOOTSZ0", 0x02, true, "boot size bit 0 programmed", "boot size bit 0 unprogrammed"}, {   \
        "BOOTRST", 0x01, true, "reset starts the boot loader", "reset starts at address 0"         \
    }

// ATmega8: RSTDISBL and WDTON above SPIEN.
constexpr std::array<FuseBit, 8> kAtmega8HighFuses = {{
    {"RSTDISBL", 0x80, true, "reset pin disabled (PC6 is an I/O pin)", "reset pin enabled"},
    {"WDTON", 0x40, true, "watchdog always on", "watchdog enabled by WDTCR"},
    TARVIK_ATMEGA_HIGH_FUSES_5_TO_0,
}};

// ATmega8515 and ATmega8535: the AT90S compatibility fuse and WDTON.
constexpr std::array<FuseBit, 8> kAtmega8515HighFuses = {{
    {"S8515C", 0x80, true, "AT90S8515 compatibility mode", "ATmega8515 mode"},
    {"WDTON", 0x40, true, "watchdog always on", "watchdog enabled by WDTCR"},
    TARVIK_ATMEGA_HIGH_FUSES_5_TO_0,
}};
constexpr std::array<FuseBit, 8> kAtmega8535HighFuses = {{
    {"S8535C", 0x80, true, "AT90S4434/8535 compatibility mode", "ATmega8535 mode"},
    {"WDTON", 0x40, true, "watchdog always on", "watchdog enabled by WDTCR"},
    TARVIK_ATMEGA_HIGH_FUSES_5_TO_0,
}};

// ATmega16 and ATmega32: on-chip debugging and JTAG.
constexpr std::array<FuseBit, 8> kAtmega16HighFuses = {{
    {"OCDEN", 0x80, true, "on-chip debugging enabled", "on-chip debugging disabled"},
    {"JTAGEN", 0x40, true, "JTAG interface enabled", "JTAG interface disabled"},
    TARVIK_ATMEGA_HIGH_FUSES_5_TO_0,
}};

#undef TARVIK_ATMEGA_HIGH_FUSES_5_TO_0

// One ATmega row: what the five share, the rest given.
constexpr Part Atmega(const char* name, std::array<const char*, 3> ids,
                      std::array<BYTE, 3> signature, std::uint32_t flash, std::uint32_t eeprom,
                      std::uint32_t page, const std::array<FuseBit, 8>& high, BYTE highPowerUp,
                      const char* source) {
    return Part{
        .name = name,
        .ids = ids,
        .signature = signature,
        .nFlashBytes = flash,
        .nEepromBytes = eeprom,
        .waits = kAtmegaWaits,
        .nWaitColumns = 1,
        // A byte of a page being written, and an EEPROM byte being written, read 0xFF.
        .nFlashBusy = 0xFF,
        .nEepromBusyFirst = 0xFF,
        .nEepromBusySecond = 0xFF,
        .bFlashPolling = true,
        .bEchoesEnable = true,
        .bEraseNeedsResetPulse = false,
        .nLockWriteBase = 0xFF,
        .lockRead = LockRead::Bits1And0,
        .fuseAccess = FuseAccess::LowAndHighBytes,
        .fuseBits = kAtmegaLowFuses,
        .nFuseBits = 8,
        .bFusePowerCycle = false,
        .bHasCalibration = true,
        .nPageBytes = page,
        .source = source,
        .lockWrite = LockWrite::FourthByte,
        .highFuseBits = high,
        .nHighFuseBits = 8,
        .nFusePowerUp = 0xE1, // internal RC oscillator at 1 MHz, the longest start-up
        .nHighFusePowerUp = highPowerUp,
        .nCalibrationBytes = 4, // the RC oscillator's values for 1, 2, 4 and 8 MHz
        .clockSelect = ClockSelect::Cksel3To0,
    };
}

constexpr Part kParts[] = {
    // AT90S1200 datasheet (0838H), serial programming: 512 words (0000 000a bbbb bbbb),
    // 64 EEPROM bytes (00bb bbbb), Write Lock Bits 1111 1211 and no instruction that reads
    // them, no fuse; Programming Enable gives no echo to synchronise on.
    {"AT90S1200",
     {"at90s1200", "1200", nullptr},
     {0x1E, 0x90, 0x01},
     1024,
     64,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     false,
     true,
     0xFF,
     LockRead::NotReadable,
     FuseAccess::None,
     {},
     0,
     false,
     false,
     0,
     "AT90S1200 datasheet, Serial Downloading"},
    // AT90S2313 datasheet (0839I): 1K words (xxxx xxaa), 128 EEPROM bytes, a flash byte
    // polls as 0x7F, EEPROM P1 0x80 then P2 0x7F, Write Lock Bits 111x x21x, no read of them.
    {"AT90S2313",
     {"at90s2313", "2313", nullptr},
     {0x1E, 0x91, 0x01},
     2048,
     128,
     kAt90sWaits,
     4,
     0x7F,
     0x80,
     0x7F,
     true,
     true,
     true,
     0xE6,
     LockRead::NotReadable,
     FuseAccess::None,
     {},
     0,
     false,
     false,
     0,
     "AT90S2313 datasheet, Serial Downloading"},
    // AT90S/LS2323/2343 datasheet (1004D): Read Lock and Fuse Bits 12Sx xxxF, Write FSTRT
    // Bit 1011 111F; the device must be power cycled for a changed fuse to take effect.
    {"AT90S2323",
     {"at90s2323", "2323", nullptr},
     {0x1E, 0x91, 0x02},
     2048,
     128,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits7And6,
     FuseAccess::BitZeroOfLockByte,
     {kSpien, kFstrt},
     2,
     true,
     false,
     0,
     "AT90S/LS2323/2343 datasheet, Low-voltage Serial Downloading"},
    // The same datasheet: 12Sx xxxR, Write RCEN Bit 1011 111R.
    {"AT90S2343",
     {"at90s2343", "2343", nullptr},
     {0x1E, 0x91, 0x03},
     2048,
     128,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits7And6,
     FuseAccess::BitZeroOfLockByte,
     {kSpien, kRcen},
     2,
     true,
     false,
     0,
     "AT90S/LS2323/2343 datasheet, Low-voltage Serial Downloading"},
    // ATtiny22/22L datasheet: the AT90S2343's programming interface and sizes.
    {"ATtiny22",
     {"attiny22", "t22", nullptr},
     {0x1E, 0x91, 0x06},
     2048,
     128,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits7And6,
     FuseAccess::BitZeroOfLockByte,
     {kSpien, kRcen},
     2,
     true,
     false,
     0,
     "ATtiny22/22L datasheet, Serial Downloading"},
    // AT90S/LS2333 and AT90S/LS4433 datasheet: Read Lock Bits xxxx x21x, Write Fuse Bits
    // 1010 1100 1017 6543 (SPIEN cannot be written serially), Read Fuse Bits xx87 6543.
    {"AT90S2333",
     {"at90s2333", "2333", nullptr},
     {0x1E, 0x91, 0x05},
     2048,
     128,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits2And1,
     FuseAccess::LowBitsOfSecondByte,
     kX33Fuses,
     6,
     true,
     false,
     0,
     "AT90S/LS2333 and AT90S/LS4433 datasheet, Serial Downloading"},
    {"AT90S4433",
     {"at90s4433", "4433", nullptr},
     {0x1E, 0x92, 0x03},
     4096,
     256,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits2And1,
     FuseAccess::LowBitsOfSecondByte,
     kX33Fuses,
     6,
     true,
     false,
     0,
     "AT90S/LS2333 and AT90S/LS4433 datasheet, Serial Downloading"},
    // AT90S4414/8515 datasheet: as the AT90S2313 (0x7F, 0x80/0x7F, 111x x21x, no read of
    // the lock bits), 2K or 4K words.
    {"AT90S4414",
     {"at90s4414", "4414", nullptr},
     {0x1E, 0x92, 0x01},
     4096,
     256,
     kAt90sWaits,
     4,
     0x7F,
     0x80,
     0x7F,
     true,
     true,
     true,
     0xE6,
     LockRead::NotReadable,
     FuseAccess::None,
     {},
     0,
     false,
     false,
     0,
     "AT90S4414/8515 datasheet, Serial Downloading"},
    {"AT90S8515",
     {"at90s8515", "8515", nullptr},
     {0x1E, 0x93, 0x01},
     8192,
     512,
     kAt90sWaits,
     4,
     0x7F,
     0x80,
     0x7F,
     true,
     true,
     true,
     0xE6,
     LockRead::NotReadable,
     FuseAccess::None,
     {},
     0,
     false,
     false,
     0,
     "AT90S4414/8515 datasheet, Serial Downloading"},
    // AT90S/LS4434 and AT90S/LS8535 datasheet: Read Lock and Fuse Bits 12Sx xxxF, Write
    // FSTRT Fuse 1011 111F, Write Lock Bits 1111 1211. The lock bytes are sent as this
    // program always has sent them to these two (0xE4, 0xE0: bits 4, 3 and 0 clear).
    {"AT90S4434",
     {"at90s4434", "4434", nullptr},
     {0x1E, 0x92, 0x02},
     4096,
     256,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xE6,
     LockRead::Bits7And6,
     FuseAccess::BitZeroOfLockByte,
     {kSpien, kFstrt},
     2,
     false,
     false,
     0,
     "AT90S/LS4434 and AT90S/LS8535 datasheet, Serial Downloading"},
    {"AT90S8535",
     {"at90s8535", "8535", nullptr},
     {0x1E, 0x93, 0x03},
     8192,
     512,
     kAt90sWaits,
     4,
     0xFF,
     0x00,
     0xFF,
     true,
     true,
     true,
     0xE6,
     LockRead::Bits7And6,
     FuseAccess::BitZeroOfLockByte,
     {kSpien, kFstrt},
     2,
     false,
     false,
     0,
     "AT90S/LS4434 and AT90S/LS8535 datasheet, Serial Downloading"},
    // ATtiny11/12 datasheet (1006D), Low-voltage Serial Downloading (ATtiny12 only): a
    // written byte polls as 0xFF in flash and EEPROM; lock bits xxxx x21x; one fuse byte;
    // a calibration byte.
    {"ATtiny12",
     {"attiny12", "t12", nullptr},
     {0x1E, 0x90, 0x05},
     1024,
     64,
     kAt90sWaits,
     4,
     0xFF,
     0xFF,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits2And1,
     FuseAccess::FourthByte,
     kTiny12Fuses,
     8,
     true,
     true,
     0,
     "ATtiny11/12 datasheet, Low-voltage Serial Downloading"},
    // ATtiny15L datasheet (1187H): t_WD_FLASH 4.1 ms, t_WD_EEPROM 8.2 ms, t_WD_ERASE 8.2 ms.
    {"ATtiny15",
     {"attiny15", "t15", nullptr},
     {0x1E, 0x90, 0x06},
     1024,
     64,
     kTiny15Waits,
     1,
     0xFF,
     0xFF,
     0xFF,
     true,
     true,
     true,
     0xFF,
     LockRead::Bits2And1,
     FuseAccess::FourthByte,
     kTiny15Fuses,
     6,
     true,
     true,
     0,
     "ATtiny15L datasheet, Low-voltage Serial Downloading"},
    // The ATmega datasheets' Memory Programming chapters: Serial Programming Instruction Set
    // (Load Program Memory Page 0x40/0x48, Write Program Memory Page 0x4C, Read Lock Bits
    // 0x58 0x00, Write Lock Bits 0xAC 0xE0 with 11BB BB21 in the fourth byte, Read Fuse
    // Bits 0x50 0x00 and Read Fuse High Bits 0x58 0x08, Write Fuse Bits 0xAC 0xA0 and Write
    // Fuse High Bits 0xAC 0xA8, Read Calibration Byte 0x38 0x00 b), Page Size, Fuse Bits,
    // Signature Bytes and the minimum waits. None wants a RESET pulse after Chip Erase.
    Atmega("ATmega8515", {"atmega8515", "m8515", nullptr}, {0x1E, 0x93, 0x06}, 8192, 512, 64,
           kAtmega8515HighFuses, 0xD9, "ATmega8515(L) datasheet, Memory Programming"),
    Atmega("ATmega8535", {"atmega8535", "m8535", nullptr}, {0x1E, 0x93, 0x08}, 8192, 512, 64,
           kAtmega8535HighFuses, 0xD9, "ATmega8535(L) datasheet, Memory Programming"),
    Atmega("ATmega8", {"atmega8", "m8", nullptr}, {0x1E, 0x93, 0x07}, 8192, 512, 64,
           kAtmega8HighFuses, 0xD9, "ATmega8(L) datasheet, Memory Programming"),
    Atmega("ATmega16", {"atmega16", "m16", nullptr}, {0x1E, 0x94, 0x03}, 16384, 512, 128,
           kAtmega16HighFuses, 0x99, "ATmega16(L) datasheet, Memory Programming"),
    Atmega("ATmega32", {"atmega32", "m32", nullptr}, {0x1E, 0x95, 0x02}, 32768, 1024, 128,
           kAtmega16HighFuses, 0x99, "ATmega32(L) datasheet, Memory Programming"),
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const char* a, const std::string& b) {
    std::size_t i = 0;
    for (; a[i] != '\0'; ++i)
        if (i >= b.size() || Lower(a[i]) != Lower(b[i]))
            return false;
    return i == b.size();
}

} // namespace

std::span<const Part> Parts() {
    return kParts;
}

const Part& DefaultPart() {
    return *FindPart("AT90S8535");
}

const Part* FindPart(const std::string& name) {
    for (const Part& part : kParts) {
        if (SameName(part.name, name))
            return &part;
        for (const char* id : part.ids)
            if (id != nullptr && SameName(id, name))
                return &part;
    }
    return nullptr;
}

const Part* PartWithSignature(const std::array<BYTE, 3>& signature) {
    for (const Part& part : kParts)
        if (part.signature == signature)
            return &part;
    return nullptr;
}

} // namespace isp
