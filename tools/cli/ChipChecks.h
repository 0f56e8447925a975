// What tarvik-cli demands of the chip it found before a command goes on; each refusal is a
// Failure with status 1 and the reason.
#pragma once

#include "isp/ChipIdentity.h"
#include "tools/cli/CliOptions.h"

namespace cli {

using isp::ChipIdentity;
using isp::FstrtMeaning;
using isp::LockModeMeaning;
using isp::SignatureMeaning;
using isp::SignatureText;

// The part --part names; nullptr for auto.
const isp::Part* ChosenPart(const CliOptions& options);

// The part the command works on, from the signature the chip gives (read with a stop check
// before each instruction): the row of that signature, or with --part the row named, which
// a signature of another part may stand for only with --force. A signature that lock mode
// 3 hides stands for the --part (or, with auto, for the AT90S8535's row, whose erase wait
// is the family's longest) when the command erases (allowLocked); otherwise it stops the
// command, as an unknown signature does.
const isp::Part& IdentifyPart(isp::SerialLink& link, const CliOptions& options, bool allowLocked);

// The chip's identity as the part tells it, with a stop check before each instruction.
ChipIdentity IdentifyChip(isp::SerialLink& link, const isp::Part& part);

// Before anything is read: lock mode 3 hides the memories.
void RequireReadable(const ChipIdentity& chip);
// Before a write that comes without an erase: lock modes 2 and 3 refuse programming.
void RequireProgrammable(const ChipIdentity& chip);

} // namespace cli
