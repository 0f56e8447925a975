// What tarvik-cli demands of the chip it found before a command goes on; each refusal is a
// Failure with status 1 and the reason.
#pragma once

#include "isp/ChipIdentity.h"

namespace cli {

using isp::ChipIdentity;
using isp::FstrtMeaning;
using isp::LockModeMeaning;
using isp::SignatureMeaning;
using isp::SignatureText;

// The chip's identity with a stop check before each of its instructions.
ChipIdentity IdentifyChip(isp::SerialLink& link);

// Before anything is erased or written: a chip that is not an AT90S8535 stops the command
// (status 1) unless forced; so does one in lock mode 3 unless the command erases it
// (allowLocked) or it is forced.
void RequireAt90s8535(const ChipIdentity& chip, bool force, bool allowLocked);
// Before anything is read: lock mode 3 hides the memories.
void RequireReadable(const ChipIdentity& chip);
// Before a write that comes without an erase: lock modes 2 and 3 refuse programming.
void RequireProgrammable(const ChipIdentity& chip);

} // namespace cli
