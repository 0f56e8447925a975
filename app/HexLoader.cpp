// The Intel HEX loader: the file is chosen, read whole into the text area and decoded in one
// pass into a scratch image. Only a file that decodes to its end-of-file record replaces the
// flash image and m_nLastAddress; any failure leaves both exactly as they were, so Program
// and Verify never work on half of a file.
#include "app/tarvikDlg.h"

#include "platform/Assert.h"
#include "platform/File.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// The program's own ".rom" first, then the names other tools give Intel HEX files, then
// everything, for a file that carries no usual extension.
constexpr char kHexFileFilter[] = "Hex File (*.rom);;Intel HEX (*.hex *.ihx *.ihex);;All files (*)";
constexpr char kLoading[] = "Load Hex File";
constexpr char kLoadOk[] = "Load Hex File Ok";
constexpr char kNotIntelHex[] = "File not intel hex format\n";
constexpr char kCheckSumError[] = "Check sum error";
constexpr char kFileTooLarge[] = "File too large for the hex buffer (at most 24576 bytes)\n";
constexpr char kBeyondFlash[] = "Data record outside the flash memory (above address 1FFF)\n";

// What HexDigitValue gives for a character that is no digit.
constexpr BYTE kNotADigit = 0xFF;

// Characters examined when looking for a record's ':', the first one included.
constexpr std::size_t kSearchWindow = 255;

// Characters of a record from its ':' to its last checksum digit, without the data.
constexpr std::size_t kRecordFrame = 11;

constexpr BYTE kDataRecord = 0;
constexpr BYTE kEndOfFileRecord = 1;

static_assert(CTarvikDlg::kFlashImageSize == 8192);
static_assert(CTarvikDlg::kFileBufferSize == 24576);

// The image that StoreHexRecord fills while a dialog decodes: DecodeIntelHex opens a scope
// over its scratch image and scratch last address for the time of the decode, and only the
// decoding dialog's own StoreHexRecord calls reach them. Outside a decode StoreHexRecord
// writes the dialog's image itself.
struct DecodeTarget {
    const CTarvikDlg* owner;
    std::array<BYTE, CTarvikDlg::kFlashImageSize>* image;
    DWORD* lastAddress;
};

thread_local const DecodeTarget* t_decodeTarget = nullptr;

class DecodeScope {
public:
    explicit DecodeScope(const DecodeTarget& target) : m_previous(t_decodeTarget) {
        t_decodeTarget = &target;
    }
    ~DecodeScope() { t_decodeTarget = m_previous; }
    DecodeScope(const DecodeScope&) = delete;
    DecodeScope& operator=(const DecodeScope&) = delete;

private:
    const DecodeTarget* m_previous;
};

} // namespace

void CTarvikDlg::OnButtonOpenHexFile() {
    const std::optional<std::string> path = GetOpenFileName(this, kHexFileFilter);
    if (!path)
        return;

    // From here on the caption is this load's: a load that fails must not leave the last
    // file's "Load Hex File Ok" on display.
    m_Progress.SetWindowText(kLoading);
    m_Progress.SetPos(0);
    m_Progress.SetRange(0, 1);
    m_Progress.SetStep(1);

    // Closed when the handler ends, also when a file error leaves it.
    CFile file(*path, CFile::modeRead | CFile::shareExclusive);
    const std::uint64_t length = file.GetLength();
    if (length > m_FileBuffer.size()) {
        AfxMessageBox(this, kFileTooLarge, MB_OK);
        return;
    }
    // The text area holds no file until the read has succeeded.
    m_nFileLength = 0;
    m_nFileLength = file.Read(m_FileBuffer.data(), static_cast<UINT>(length));

    if (DecodeIntelHex()) {
        m_Progress.StepIt();
        m_Progress.SetWindowText(kLoadOk);
        // Only a file that is now in the image names the window.
        m_strFileName =
            QFileInfo(QFile::decodeName(QByteArray::fromStdString(*path))).fileName().toStdString();
        if (m_bWindowCreated)
            UpdateTitle();
    }
}

// Decodes the first m_nFileLength bytes of the text area, record by record, until the
// end-of-file record. Every record is checked whole (its characters are inside the text, its
// fields are digits, its checksum matches, its data lie inside the flash) before anything of
// it is used; the first fault is reported and ends the decode with the image untouched.
int CTarvikDlg::DecodeIntelHex() {
    if (m_nFileLength > m_FileBuffer.size()) {
        AfxMessageBox(this, kFileTooLarge, MB_OK);
        return FALSE;
    }
    const BYTE* const text = m_FileBuffer.data();
    const std::size_t length = m_nFileLength;

    std::array<BYTE, kFlashImageSize> image{};
    DWORD lastAddress = 0;
    const DecodeTarget target{this, &image, &lastAddress};
    const DecodeScope scope(target);

    // One byte from the two digit characters at text[at] and text[at + 1]; false when either
    // is no digit. The caller has made sure both lie inside the text.
    auto readByte = [&](std::size_t at, BYTE& value) {
        const BYTE high = HexDigitValue(text[at]);
        const BYTE low = HexDigitValue(text[at + 1]);
        if (high == kNotADigit || low == kNotADigit)
            return false;
        value = static_cast<BYTE>(((high & 0x0F) << 4) | (low & 0x0F));
        return true;
    };

    BYTE record[256];
    std::size_t position = 0;
    for (;;) {
        // The search starts on the last checksum digit of the record before (on the first
        // character for the first record), so at most 253 characters may separate records.
        const std::size_t searchEnd = std::min(length, position + kSearchWindow);
        std::size_t start = position;
        while (start < searchEnd && text[start] != ':')
            ++start;
        if (start == searchEnd) {
            AfxMessageBox(this, kNotIntelHex, MB_OK);
            return FALSE;
        }

        BYTE count = 0;
        if (length - start < 3 || !readByte(start + 1, count)) {
            AfxMessageBox(this, kNotIntelHex, MB_OK);
            return FALSE;
        }
        // A record cut short by the end of the text is no record.
        const std::size_t recordLength = kRecordFrame + 2 * std::size_t{count};
        if (length - start < recordLength) {
            AfxMessageBox(this, kNotIntelHex, MB_OK);
            return FALSE;
        }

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
        if (!digits) {
            AfxMessageBox(this, kNotIntelHex, MB_OK);
            return FALSE;
        }

        if (static_cast<BYTE>(0x100 - sum) != checksum) {
            AfxMessageBox(this, kCheckSumError, MB_OK);
            return FALSE;
        }

        const DWORD address = (DWORD{addressHigh} << 8) | addressLow;
        if (type == kDataRecord && count != 0) {
            if (address + count > kFlashImageSize) {
                AfxMessageBox(this, kBeyondFlash, MB_OK);
                return FALSE;
            }
            StoreHexRecord(address, record, count);
        }

        if (type == kEndOfFileRecord) {
            m_FlashImage = image;
            m_nLastAddress = lastAddress;
            return TRUE;
        }
        // Every other record type (extended and start addresses among them) has no effect.

        position = start + recordLength - 1;
    }
}

// Copies one data record into the image being decoded (the decode's scratch image, or the
// dialog's image when no decode of this dialog is running) and raises the last address to
// its last byte. The last address is the highest byte any record wrote, whatever the order
// of the records, so that Program and Verify reach every byte of a file whose records
// descend (a boot loader placed first, say). A record that does not fit inside the image
// is refused whole.
int CTarvikDlg::StoreHexRecord(DWORD nAddress, const BYTE* pData, BYTE nCount) {
    std::array<BYTE, kFlashImageSize>* image = &m_FlashImage;
    DWORD* lastAddress = &m_nLastAddress;
    if (t_decodeTarget != nullptr && t_decodeTarget->owner == this) {
        image = t_decodeTarget->image;
        lastAddress = t_decodeTarget->lastAddress;
    }

    ASSERT(pData != nullptr || nCount == 0);
    ASSERT(nAddress <= kFlashImageSize && nCount <= kFlashImageSize - nAddress);
    if ((pData == nullptr && nCount != 0) || nAddress > kFlashImageSize ||
        nCount > kFlashImageSize - nAddress)
        return FALSE;
    if (nCount == 0)
        return TRUE;

    std::copy(pData, pData + nCount, image->begin() + nAddress);
    *lastAddress = std::max<DWORD>(*lastAddress, nAddress + nCount - 1);
    return TRUE;
}

// The value of one hexadecimal digit, in either case. The characters between '9' and 'A'
// count as 0; anything else is no digit and gives kNotADigit (0xFF).
BYTE CTarvikDlg::HexDigitValue(BYTE c) {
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
    return kNotADigit;
}
