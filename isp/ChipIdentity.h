// Who is in the socket: the three signature bytes, what they mean, and what the part can
// tell of its lock bits, fuses and calibration byte, as every front end reads and
// describes them.
#pragma once

#include "base/WinTypes.h"
#include "isp/Part.h"

#include <array>
#include <functional>
#include <span>
#include <string>

namespace isp {

class SerialLink;

struct ChipIdentity {
    // The row the lock and fuse bits were read by.
    const Part* part = &DefaultPart();
    std::array<BYTE, 3> signature{};
    // The answer that holds the lock bits (Read Lock and Fuse Bits or Read Lock Bits).
    BYTE lockAndFuses = 0xFF;
    // 1 (no lock), 2 (no programming), 3 (no reading either). On a part whose lock bits
    // cannot be read, 3 when the signature hides the way mode 3 hides it, otherwise 1.
    int lockMode = 1;
    bool lockBitsRead = true; // false: lockMode is only what the signature shows
    bool fstrtProgrammed = false;
    // The fuse bits as the part answers them (a byte of its own, or the lock byte).
    BYTE fuses = 0xFF;
    bool hasFuses = false;
    BYTE calibration = 0xFF;
    bool hasCalibration = false;
    // The page-mode parts: the high fuse byte, and every calibration byte (calibration is
    // the first).
    BYTE highFuses = 0xFF;
    bool hasHighFuses = false;
    std::array<BYTE, 4> calibrations{};
    unsigned nCalibrations = 0;

    bool IsAt90s8535() const;
    // The signature is the one of the row it was read by.
    bool IsPart() const { return part != nullptr && signature == part->signature; }
    // In lock mode 3 the signature cannot be read: the chip echoes the address byte.
    bool SignatureHidden() const;
};

// Three Read Signature Bytes, then what part can tell: its lock bits, its fuse byte and its
// calibration byte, on a chip in programming mode. The AT90S8535 and the parts read as it
// is take one Read Lock and Fuse Bits after the signature. beforeInstruction, when given,
// runs before each instruction (a front end's own stop check; the link's run control is
// asked in any case).
ChipIdentity ReadChipIdentity(SerialLink& link, const Part& part,
                              const std::function<void()>& beforeInstruction = {});
ChipIdentity ReadChipIdentity(SerialLink& link,
                              const std::function<void()>& beforeInstruction = {});

// The two fuse bytes of a part that has a low and a high one (FuseAccess::LowAndHighBytes),
// low first, with beforeInstruction (when given) before each read.
struct FuseBytes {
    BYTE low = 0xFF;
    BYTE high = 0xFF;
};
FuseBytes ReadFuseBytes(SerialLink& link, const std::function<void()>& beforeInstruction = {});

// The three signature bytes, with beforeInstruction (when given) before each read.
std::array<BYTE, 3> ReadSignature(SerialLink& link,
                                  const std::function<void()>& beforeInstruction = {});

// "1E 93 03".
std::string SignatureText(const std::array<BYTE, 3>& signature);
// What the bytes say: the maker, the flash size and the part, or what a line fault looks
// like.
std::string SignatureMeaning(const std::array<BYTE, 3>& signature);
// "1 (no lock)", "2 (further programming disabled)", "3 (programming and reading disabled)".
std::string LockModeMeaning(int mode);
// "programmed (short start-up time)" or "unprogrammed (long start-up time)".
std::string FstrtMeaning(bool programmed);
// One line per fuse bit of the part: "BODEN: programmed (brown-out detection enabled)".
std::string FuseBitsText(const Part& part, BYTE fuses, const char* separator = "\n");

// One line per bit of a fuse byte, as FuseBitsText does for the part's (low) fuse byte.
std::string FuseBitsText(std::span<const FuseBit> bits, BYTE fuses, const char* separator = "\n");

// A part with a low and a high fuse byte: both in hex, the clock source they choose, each
// bit with its meaning, then the calibration bytes, one line each; empty for any other chip.
std::string FuseBytesText(const ChipIdentity& chip);

// What the fuses choose to clock the chip, where they choose it.
enum class ClockSource {
    None,
    ExternalClock,
    InternalRc,
    ExternalRc,
    LowFrequencyCrystal,
    Crystal
};
ClockSource ClockSourceOf(const Part& part, BYTE lowFuses);
// "the internal RC oscillator at 1 MHz", "an external clock on XTAL1", ...; empty for None.
std::string ClockSourceText(const Part& part, BYTE lowFuses);
// Whether the clock source needs something on the board (a clock, a crystal, an RC).
bool ClockSourceNeedsBoard(ClockSource source);

} // namespace isp
