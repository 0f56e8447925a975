// The parts the simulated chip can be, from their datasheets' serial programming chapters:
// sizes (and so the address bits each ignores), what a cell reads while it is written, the
// lock and fuse instructions, the echo. Write times are those of a chip at 5 V (4 ms a
// byte) with the erase of the lowest supply (18 ms), the ATtiny15's own.
#include "sim/PartModel.h"

namespace sim {

namespace {

constexpr ChipTimings kAt90s{4'000, 4'000, 18'000, 4'000};
constexpr ChipTimings kTiny15{4'100, 8'200, 8'200, 4'100};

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

// "at90s2313", "2313" (the digits of an AT90S part) or "t15" (of an ATtiny) name it too.
const PartModel* FindPartModel(const std::string& name) {
    const std::string wanted = Lowered(name);
    for (const PartModel& model : kModels) {
        const std::string own = Lowered(model.name);
        const std::string digits = own.rfind("at90s", 0) == 0 ? own.substr(5) : "";
        const std::string tiny = own.rfind("attiny", 0) == 0 ? "t" + own.substr(6) : "";
        if (wanted == own || (!digits.empty() && wanted == digits) ||
            (!tiny.empty() && wanted == tiny))
            return &model;
    }
    return nullptr;
}

} // namespace sim
