// The Intel HEX decoder as a value: bytes of text in, a flash image with its last address or
// an error with the message to show out. It reads nothing beyond the text, writes nothing
// but its result, and shows nothing: the caller commits the image or shows the message.
// Text is read record by record until the end-of-file record; every record is checked whole
// (inside the text, digits, checksum, inside the flash) before any of it is used.
#pragma once

#include "base/WinTypes.h"
#include "isp/FlashImage.h"

#include <cstddef>
#include <string>

namespace isp {

enum class HexError {
    None,
    NotIntelHex, // no ':' within reach, a field that is no digit, a record cut short
    CheckSum,    // a record whose checksum does not match
    BeyondFlash, // a data record above byte address 0x1FFF
};

struct HexDecodeResult {
    HexError error = HexError::None;
    // The text the user is shown for the error, exactly as the window shows it.
    std::string message;
    // Valid only when error is None: bytes the file did not set hold 0; the last address is
    // the highest byte a data record wrote (0 when none did).
    FlashBytes image{};
    DWORD nLastAddress = 0;

    bool Ok() const { return error == HexError::None; }
};

HexDecodeResult DecodeIntelHex(const BYTE* pText, std::size_t nLength);

// The value of one hexadecimal digit, in either case. The characters between '9' and 'A'
// count as 0; anything else is no digit and gives kNotAHexDigit.
constexpr BYTE kNotAHexDigit = 0xFF;
BYTE HexDigitValue(BYTE c);

// Copies one data record into an image and raises the last address to its last byte. The
// last address is the highest byte any record wrote, whatever the order of the records, so
// that Program and Verify reach every byte of a file whose records descend (a boot loader
// placed first, say). A record that does not fit inside the image is refused whole (FALSE,
// nothing written).
int StoreHexRecord(FlashBytes& image, DWORD& nLastAddress, DWORD nAddress, const BYTE* pData,
                   BYTE nCount);

} // namespace isp
