// Who is in the socket: the three signature bytes, what they mean, the lock mode and the
// FSTRT fuse, as every front end reads and describes them.
#pragma once

#include "base/WinTypes.h"

#include <array>
#include <functional>
#include <string>

namespace isp {

class SerialLink;

struct ChipIdentity {
    std::array<BYTE, 3> signature{};
    BYTE lockAndFuses = 0xFF;
    int lockMode = 1; // 1 (no lock), 2 (no programming), 3 (no reading either)
    bool fstrtProgrammed = false;

    bool IsAt90s8535() const;
    // In lock mode 3 the signature cannot be read: the chip echoes the address byte.
    bool SignatureHidden() const;
};

// Three Read Signature Bytes and one Read Lock and Fuse Bits, on a chip in programming
// mode. beforeInstruction, when given, runs before each of the four (a front end's own stop
// check; the link's run control is asked in any case).
ChipIdentity ReadChipIdentity(SerialLink& link,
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

} // namespace isp
