// Keeps a simulated chip's memories between runs, as one unit: "<path>.state" holds
// everything the chip keeps, and <path> is the flash alone as an Intel HEX file, a copy
// that other tools can read:
//
//   part=AT90S8535      which part of the family the chip is (none: any part)
//   lock=LB1,LB2        programmed lock bits, comma-separated; empty for none
//   fstrt=unprogrammed  or programmed (the fuse in bit 0: FSTRT, or RCEN)
//   fuses=DF            the fuse byte of the parts that have one (the ATmegas' low byte)
//   fuses-high=D9       the ATmegas' high fuse byte
//   boot-lock=0F        the ATmegas' boot lock bits (BLB12, BLB11, BLB02, BLB01)
//   eeprom=FFFF...      the part's EEPROM, 512 bytes as 1024 hex digits on an AT90S8535
//   flash=intel-hex     the rest of the file is the flash as Intel HEX records
//
// The state file is written first and is the one that counts, so a save cut short (a
// crash, a full disk) leaves either the old chip or the new one, never a mixture. A state
// file without a flash part (the pair that earlier versions wrote) takes the flash from
// <path>; with no state file at all, <path> alone gives the flash and the rest is erased.
// Missing files stand for an erased part; bytes the Intel HEX does not name are erased.
#pragma once

#include "sim/ChipContents.h"

#include <functional>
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
    std::string file;    // the file that could not be read or written; empty otherwise

    bool Ok() const { return status == Status::Loaded || status == Status::Fresh; }
};

// Replaces the file at path with content as a whole (or leaves it as it was); returns an
// empty string on success, otherwise the reason.
using StateFileWriter =
    std::function<std::string(const std::string& path, const std::string& content)>;

std::string ChipStateSideFile(const std::string& path);

// Fills contents from the files; contents is changed only when the result is Ok(). Its
// fuse byte and part on entry are what a chip whose files do not name them has.
ChipStateResult LoadChipState(const std::string& path, ChipContents& contents);
// Writes the state file, then the Intel HEX copy, each through write; creates the folder
// when it does not exist.
ChipStateResult SaveChipState(const std::string& path, const ChipContents& contents,
                              const StateFileWriter& write);

} // namespace sim
