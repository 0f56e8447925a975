// The parts the simulated chip can be, from their datasheets' serial programming chapters:
// sizes (and so the address bits each ignores), what a cell reads while it is written, the
// lock and fuse instructions, the echo. Write times are those of a chip at 5 V (4 ms a
// byte) with the erase of the lowest supply (18 ms), the ATtiny15's own.
#include "sim/PartModel.h"

namespace sim {

namespace {

constexpr ChipTimings kAt90s{4'000, 4'000, 18'000, 4'000};
constexpr ChipTimings kTiny15{4'100, 8'200, 8'200, 4'100};
// The ATmegas: a page in 4.5 ms, an EEPROM byte and the erase in 9 ms, a fuse in 4.5 ms.
constexpr ChipTimings kAtmega{4'500, 9'000, 9'000, 4'500};

// What the five ATmegas share: a page buffer, no RESET pulse after the erase, the lock byte
// in the fourth byte, a low and a high fuse byte (low 0xE1: the internal RC oscillator at
// 1 MHz; SPIEN cannot be written serially), four calibration bytes.
constexpr PartModel Atmega(const char* name, std::array<std::uint8_t, 3> signature,
                           std::size_t flash, std::size_t eeprom, std::size_t page,
                           std::uint8_t highPowerUp, std::uint8_t rstdisbl,
                           std::array<std::uint8_t, 4> calibrations) {
    return PartModel{
        .name = name,
        .signature = signature,
        .flashBytes = flash,
        .eepromBytes = eeprom,
        .flashBusy = 0xFF,
        .eepromBusyFirst = 0xFF,
        .eepromBusySecond = 0xFF,
        .echoes = true,
        .lockRead = LockBitsRead::Bits1And0,
        .fuseWrite = FuseWrite::LowAndHigh,
        .fuseWritable = 0xFF,
        .fusePowerUp = 0xE1,
        .hasCalibration = true,
        .calibration = calibrations[0],
        .timings = kAtmega,
        .pageBytes = page,
        .eraseNeedsResetPulse = false,
        .fuseHighWritable = 0xDF,
        .fuseHighPowerUp = highPowerUp,
        .calibrations = calibrations,
        .calibrationCount = 4,
        .rstdisblMask = rstdisbl,
        .eesaveMask = 0x08,
        .ckselInLowFuse = true,
    };
}

constexpr PartModel kModels[] = {
    // name, signature, flash, EEPROM, busy flash, EEPROM first, second, echo, lock read,
    // fuse write, writable fuse bits, fuses at power-up, calibration, its value, timings
    {"AT90S1200",
     {0x1E, 0x90, 0x01},
     1024,
     64,
     0xFF,
     0x00,
     0xFF,
     false,
     LockBitsRead::None,
     FuseWrite::None,
     0x00,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S2313",
     {0x1E, 0x91, 0x01},
     2048,
     128,
     0x7F,
     0x80,
     0x7F,
     true,
     LockBitsRead::None,
     FuseWrite::None,
     0x00,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S2323",
     {0x1E, 0x91, 0x02},
     2048,
     128,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits7And6,
     FuseWrite::BitZero,
     0x01,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S2343",
     {0x1E, 0x91, 0x03},
     2048,
     128,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits7And6,
     FuseWrite::BitZero,
     0x01,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"ATtiny22",
     {0x1E, 0x91, 0x06},
     2048,
     128,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits7And6,
     FuseWrite::BitZero,
     0x01,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S2333",
     {0x1E, 0x91, 0x05},
     2048,
     128,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits2And1,
     FuseWrite::SecondByteLowBits,
     0x1F,
     0xDF,
     false,
     0xFF,
     kAt90s},
    {"AT90S4433",
     {0x1E, 0x92, 0x03},
     4096,
     256,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits2And1,
     FuseWrite::SecondByteLowBits,
     0x1F,
     0xDF,
     false,
     0xFF,
     kAt90s},
    {"AT90S4414",
     {0x1E, 0x92, 0x01},
     4096,
     256,
     0x7F,
     0x80,
     0x7F,
     true,
     LockBitsRead::None,
     FuseWrite::None,
     0x00,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S8515",
     {0x1E, 0x93, 0x01},
     8192,
     512,
     0x7F,
     0x80,
     0x7F,
     true,
     LockBitsRead::None,
     FuseWrite::None,
     0x00,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S4434",
     {0x1E, 0x92, 0x02},
     4096,
     256,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits7And6,
     FuseWrite::BitZero,
     0x01,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"AT90S8535",
     {0x1E, 0x93, 0x03},
     8192,
     512,
     0xFF,
     0x00,
     0xFF,
     true,
     LockBitsRead::Bits7And6,
     FuseWrite::BitZero,
     0x01,
     0xFF,
     false,
     0xFF,
     kAt90s},
    {"ATtiny12",
     {0x1E, 0x90, 0x05},
     1024,
     64,
     0xFF,
     0xFF,
     0xFF,
     true,
     LockBitsRead::Bits2And1,
     FuseWrite::FourthByte,
     0xDF,
     0xD2,
     true,
     0x5A,
     kAt90s},
    {"ATtiny15",
     {0x1E, 0x90, 0x06},
     1024,
     64,
     0xFF,
     0xFF,
     0xFF,
     true,
     LockBitsRead::Bits2And1,
     FuseWrite::FourthByte,
     0xD3,
     0xDC,
     true,
     0x6B,
     kTiny15},
    // The ATmega datasheets' Memory Programming chapters (page sizes, fuse bytes and their
    // defaults, signature and calibration bytes). The calibration values are this chip's
    // own, as every chip's are.
    Atmega("ATmega8515", {0x1E, 0x93, 0x06}, 8192, 512, 64, 0xD9, 0x00, {0xA4, 0xA1, 0x9E, 0x9A}),
    Atmega("ATmega8535", {0x1E, 0x93, 0x08}, 8192, 512, 64, 0xD9, 0x00, {0xA7, 0xA3, 0xA0, 0x9C}),
    Atmega("ATmega8", {0x1E, 0x93, 0x07}, 8192, 512, 64, 0xD9, 0x80, {0xAA, 0xA6, 0xA2, 0x9F}),
    Atmega("ATmega16", {0x1E, 0x94, 0x03}, 16384, 512, 128, 0x99, 0x00, {0xAD, 0xA9, 0xA5, 0xA1}),
    Atmega("ATmega32", {0x1E, 0x95, 0x02}, 32768, 1024, 128, 0x99, 0x00, {0xB0, 0xAC, 0xA8, 0xA4}),
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Lowered(const std::string& text) {
    std::string lowered;
    for (char c : text)
        lowered += Lower(c);
    return lowered;
}

} // namespace

const PartModel& DefaultPartModel() {
    return *FindPartModel("AT90S8535");
}

// "at90s2313", "2313" (the digits of an AT90S part), "t15" (of an ATtiny) or "m16" (of an
// ATmega) name it too.
const PartModel* FindPartModel(const std::string& name) {
    const std::string wanted = Lowered(name);
    for (const PartModel& model : kModels) {
        const std::string own = Lowered(model.name);
        const std::string digits = own.rfind("at90s", 0) == 0 ? own.substr(5) : "";
        const std::string tiny = own.rfind("attiny", 0) == 0 ? "t" + own.substr(6) : "";
        const std::string mega = own.rfind("atmega", 0) == 0 ? "m" + own.substr(6) : "";
        if (wanted == own || (!digits.empty() && wanted == digits) ||
            (!tiny.empty() && wanted == tiny) || (!mega.empty() && wanted == mega))
            return &model;
    }
    return nullptr;
}

} // namespace sim
