// What a new value of a low or high fuse byte would do to a page-mode part, judged before
// anything is written: the bits it changes, each with its new meaning, and what makes the
// write one to refuse (SPIEN, which the serial interface cannot change) or one to confirm
// with --yes (a reset pin turned into an I/O pin, a clock source the board may lack).
#pragma once

#include "isp/Part.h"

#include <string>
#include <vector>

namespace cli {

enum class FuseByteKind { Low, High };

struct FuseVerdict {
    std::vector<std::string> changes; // "RSTDISBL: unprogrammed -> programmed (reset pin ...)"
    std::string refusal;              // not empty: never written (SPIEN)
    std::string needsYes;             // not empty: written only with --yes; what the chip will
                                      // no longer do
    // Whether the new value, once in force, keeps the chip from serial programming on a
    // board without the clock it names (or at all, with RSTDISBL): the likely cause later.
    bool locksOut = false;
};

// oldLow is the low fuse byte now (the clock source the chip runs on); oldValue and newValue
// the byte being changed.
FuseVerdict JudgeFuseByte(const isp::Part& part, FuseByteKind kind, BYTE oldLow, BYTE oldValue,
                          BYTE newValue);

// "low" or "high".
const char* FuseByteName(FuseByteKind kind);

} // namespace cli
