// Who is in the socket: the three signature bytes, what they mean, the lock mode and the
// FSTRT fuse, read at the start of every command that touches the chip.
#pragma once

#include "base/WinTypes.h"

#include <array>
#include <string>

namespace isp {
class SerialLink;
}

namespace cli {

struct ChipIdentity {
    std::array<BYTE, 3> signature{};
    BYTE lockAndFuses = 0xFF;
    int lockMode = 1; // 1 (no lock), 2 (no programming), 3 (no reading either)
    bool fstrtProgrammed = false;

    bool IsAt90s8535() const;
    // In lock mode 3 the signature cannot be read: the chip echoes the address byte.
    bool SignatureHidden() const;
};

ChipIdentity ReadChipIdentity(isp::SerialLink& link);

// "1E 93 03".
std::string SignatureText(const std::array<BYTE, 3>& signature);
// What the bytes say: the maker, the flash size and the part, or what a line fault looks
// like.
std::string SignatureMeaning(const std::array<BYTE, 3>& signature);
std::string LockModeMeaning(int mode);

// Before anything is erased or written: a chip that is not an AT90S8535 stops the command
// (status 1) unless forced; so does one in lock mode 3 unless the command erases it
// (allowLocked) or it is forced.
void RequireAt90s8535(const ChipIdentity& chip, bool force, bool allowLocked);
// Before anything is read: lock mode 3 hides the memories.
void RequireReadable(const ChipIdentity& chip);
// Before a write that comes without an erase: lock modes 2 and 3 refuse programming.
void RequireProgrammable(const ChipIdentity& chip);

} // namespace cli
