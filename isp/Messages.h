// What a device operation tells the user when it cannot go on. The window shows the text in
// a message box with one OK button (with the exclamation icon for a read-back that failed),
// and the operation continues (releases the chip) only once the box is closed; another
// front end may print it, and use the kind and the byte to choose its exit status or to say
// where a check failed.
#pragma once

#include "base/WinTypes.h"

#include <string>

namespace isp {

enum class MessageKind {
    NoDevice,          // Programming Enable never got the chip's echo
    NoPort,            // a lock operation found no port chosen
    NotBlank,          // the blank check read a byte other than 0xFF
    VerifyError,       // the chip's byte differs from the image
    NoLockBitChosen,   // Lock Bit with neither setting chosen
    EraseIncomplete,   // word 0 does not read erased after Chip Erase and its wait
    ProgramError,      // a written byte does not read back as written
    LockBitsNotTaken,  // a lock bit asked for does not read programmed
    FlashLocked,       // a read of the flash found the chip in lock mode 3
    ImageTooLarge,     // the image does not fit the part's flash
    WrongPart,         // the signature is another part's than the chosen one
    UnknownPart,       // the signature is no part of the table
    LockBitsUnchecked, // the part cannot read its lock bits back: what was not checked
};

struct Message {
    MessageKind kind;
    std::string text;
    // For NotBlank, VerifyError, EraseIncomplete and ProgramError: the flash byte address,
    // what was expected and what the chip gave; for LockBitsNotTaken, nActual is the lock
    // and fuse bits read.
    DWORD nByte = 0;
    BYTE nExpected = 0;
    BYTE nActual = 0;
    // The byte is one of the EEPROM's, not of the flash.
    bool bEeprom = false;
};

class Messages {
public:
    virtual ~Messages() = default;
    // Returns when the user has taken the message in.
    virtual void Show(const Message& message) = 0;
};

} // namespace isp
