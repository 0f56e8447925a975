#include "isp/HexDecoder.h"

#include "platform/Assert.h"

#include <algorithm>

namespace isp {

namespace {

constexpr char kNotIntelHex[] = "File not intel hex format\n";
constexpr char kCheckSumError[] = "Check sum error";
constexpr char kBeyondFlash[] = "Data record outside the flash memory (above address 1FFF)\n";

// Characters examined when looking for a record's ':', the first one included.
constexpr std::size_t kSearchWindow = 255;

// Characters of a record from its ':' to its last checksum digit, without the data.
constexpr std::size_t kRecordFrame = 11;

constexpr BYTE kDataRecord = 0;
constexpr BYTE kEndOfFileRecord = 1;

HexDecodeResult Failure(HexError error, const char* message) {
    HexDecodeResult result;
    result.error = error;
    result.message = message;
    return result;
}

} // namespace

HexDecodeResult DecodeIntelHex(const BYTE* pText, std::size_t nLength) {
    HexDecodeResult result;

    // One byte from the two digit characters at pText[at] and pText[at + 1]; false when
    // either is no digit. The caller has made sure both lie inside the text.
    auto readByte = [&](std::size_t at, BYTE& value) {
        const BYTE high = HexDigitValue(pText[at]);
        const BYTE low = HexDigitValue(pText[at + 1]);
        if (high == kNotAHexDigit || low == kNotAHexDigit)
            return false;
        value = static_cast<BYTE>(((high & 0x0F) << 4) | (low & 0x0F));
        return true;
    };

    BYTE record[256];
    std::size_t position = 0;
    for (;;) {
        // The search starts on the last checksum digit of the record before (on the first
        // character for the first record), so at most 253 characters may separate records.
        const std::size_t searchEnd = std::min(nLength, position + kSearchWindow);
        std::size_t start = position;
        while (start < searchEnd && pText[start] != ':')
            ++start;
        if (start == searchEnd)
            return Failure(HexError::NotIntelHex, kNotIntelHex);

        BYTE count = 0;
        if (nLength - start < 3 || !readByte(start + 1, count))
            return Failure(HexError::NotIntelHex, kNotIntelHex);
        // A record cut short by the end of the text is no record.
        const std::size_t recordLength = kRecordFrame + 2 * std::size_t{count};
        if (nLength - start < recordLength)
            return Failure(HexError::NotIntelHex, kNotIntelHex);

        BYTE addressHigh = 0;
        BYTE addressLow = 0;
        BYTE type = 0;
        BYTE checksum = 0;
        bool digits = readByte(start + 3, addressHigh) && readByte(start + 5, addressLow) &&
                      readByte(start + 7, type);
        BYTE sum = static_cast<BYTE>(count + addressHigh + addressLow + type);
        for (std::size_t i = 0; digits && i < count; ++i) {
            digits = readByte(start + 9 + 2 * i, record[i]);
            if (digits)
                sum = static_cast<BYTE>(sum + record[i]);
        }
        digits = digits && readByte(start + 9 + 2 * std::size_t{count}, checksum);
        if (!digits)
            return Failure(HexError::NotIntelHex, kNotIntelHex);

        if (static_cast<BYTE>(0x100 - sum) != checksum)
            return Failure(HexError::CheckSum, kCheckSumError);

        const DWORD address = (DWORD{addressHigh} << 8) | addressLow;
        if (type == kDataRecord && count != 0) {
            if (address + count > kFlashImageSize)
                return Failure(HexError::BeyondFlash, kBeyondFlash);
            StoreHexRecord(result.image, result.nLastAddress, address, record, count);
        }

        if (type == kEndOfFileRecord)
            return result;
        // Every other record type (extended and start addresses among them) has no effect.

        position = start + recordLength - 1;
    }
}

int StoreHexRecord(FlashBytes& image, DWORD& nLastAddress, DWORD nAddress, const BYTE* pData,
                   BYTE nCount) {
    ASSERT(pData != nullptr || nCount == 0);
    ASSERT(nAddress <= kFlashImageSize && nCount <= kFlashImageSize - nAddress);
    if ((pData == nullptr && nCount != 0) || nAddress > kFlashImageSize ||
        nCount > kFlashImageSize - nAddress)
        return FALSE;
    if (nCount == 0)
        return TRUE;

    std::copy(pData, pData + nCount, image.begin() + nAddress);
    nLastAddress = std::max<DWORD>(nLastAddress, nAddress + nCount - 1);
    return TRUE;
}

BYTE HexDigitValue(BYTE c) {
    // clang-format off
    static constexpr BYTE kDigitValues['F' - '0' + 1] = {
        0, 1, 2, 3, 4, 5, 6, 7, 8, 9,   // '0' to '9'
        0, 0, 0, 0, 0, 0, 0,            // ':' ';' '<' '=' '>' '?' '@'
        10, 11, 12, 13, 14, 15,         // 'A' to 'F'
    };
    // clang-format on
    if (c >= '0' && c <= 'F')
        return kDigitValues[c - '0'];
    if (c >= 'a' && c <= 'f')
        return static_cast<BYTE>(c - 'a' + 10);
    return kNotAHexDigit;
}

} // namespace isp
