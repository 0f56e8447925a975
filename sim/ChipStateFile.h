// Keeps a simulated chip's memories between runs: the flash as an Intel HEX file at the
// given path, and beside it "<path>.state", a short text with the lock bits, the FSTRT
// fuse and the EEPROM:
//
//   lock=LB1,LB2        programmed lock bits, comma-separated; empty for none
//   fstrt=unprogrammed  or programmed
//   eeprom=FFFF...      512 bytes as 1024 hex digits
//
// A missing file stands for an erased part; bytes the HEX file does not name are erased.
#pragma once

#include "sim/ChipContents.h"

#include <string>

namespace sim {

struct ChipStateResult {
    enum class Status {
        Loaded,    // read from the files (or saved)
        Fresh,     // neither file exists: an erased chip
        Malformed, // a file is not what it should be; nothing was changed
        IoError,   // a file could not be read or written
    };
    Status status = Status::Loaded;
    std::string message; // what went wrong, with the file and line; empty otherwise

    bool Ok() const { return status == Status::Loaded || status == Status::Fresh; }
};

std::string ChipStateSideFile(const std::string& path);

// Fills contents from the files; contents is changed only when the result is Ok().
ChipStateResult LoadChipState(const std::string& path, ChipContents& contents);
// Writes both files, each through a temporary file renamed into place, and creates the
// folder when it does not exist.
ChipStateResult SaveChipState(const std::string& path, const ChipContents& contents);

} // namespace sim
