// The Intel HEX loader: the file is chosen (in the file dialog, on the command line or by a
// drop on the window), read whole into the text area and decoded (by the engine's decoder,
// into a value). Only a file that decodes to its end-of-file record replaces the flash
// image and m_nLastAddress; any failure leaves both exactly as they were, so Program and
// Verify never work on half of a file. The file that loaded is looked at again before
// every Program, Verify and Auto, and loaded again when it has changed.
#include "app/tarvikDlg.h"

#include "base/Clock.h"
#include "isp/HexDecoder.h"
#include "platform/File.h"
#include "platform/FileIdentity.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>

namespace {

constexpr char kLoading[] = "Load Hex File";
constexpr char kLoadOk[] = "Load Hex File Ok";
constexpr char kFileTooLarge[] = "File too large for the hex buffer (at most 24576 bytes)\n";
// How long the bar says that a changed file was loaded again before the operation starts:
// long enough to read three words.
constexpr DWORD kReloadNoticeMs = 800;

static_assert(CTarvikDlg::kFlashImageSize == 8192);
static_assert(CTarvikDlg::kFileBufferSize == 24576);

} // namespace

void CTarvikDlg::OnButtonOpenHexFile() {
    const std::optional<std::string> path = GetOpenFileName(this, kHexFileFilter);
    if (!path)
        return;
    OpenHexFile(*path);
}

BOOL CTarvikDlg::OpenHexFile(const std::string& path) {
    // From here on the caption is this load's: a load that fails must not leave the last
    // file's "Load Hex File Ok" on display.
    m_Progress.SetWindowText(kLoading);
    m_Progress.SetPos(0);
    m_Progress.SetRange(0, 1);
    m_Progress.SetStep(1);

    // Closed when the handler ends, also when a file error leaves it.
    CFile file(path, CFile::modeRead | CFile::shareExclusive);
    const std::uint64_t length = file.GetLength();
    if (length > m_FileBuffer.size()) {
        AfxMessageBox(this, kFileTooLarge, MB_OK);
        return FALSE;
    }
    // The version of the file that is read, taken from the open file itself: a file
    // replaced after this point is a change that the next Program sees.
    const platform::FileIdentity identity = file.GetIdentity();
    // The text area holds no file until the read has succeeded.
    m_nFileLength = 0;
    m_nFileLength = file.Read(m_FileBuffer.data(), static_cast<UINT>(length));

    if (!DecodeIntelHex())
        return FALSE;
    m_Progress.StepIt();
    m_Progress.SetWindowText(kLoadOk);
    m_strLoadedPath = path;
    m_LoadedIdentity = identity;
    // Only a file that is now in the image names the window.
    m_strFileName =
        QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).fileName().toStdString();
    if (m_bWindowCreated)
        UpdateTitle();
    return TRUE;
}

// The image is the file as it was loaded. A file rebuilt since (replaced, rewritten, gone)
// is loaded again before the chip sees the image, so that the window never programs or
// compares an image that its title's file no longer holds.
BOOL CTarvikDlg::ReloadIfChanged() {
    if (!m_LoadedIdentity || platform::FileIdentityOf(m_strLoadedPath) == m_LoadedIdentity)
        return TRUE;
    const std::string path = m_strLoadedPath;
    m_bReloaded = OpenHexFile(path);
    return m_bReloaded;
}

// The operation's first caption would replace "Load Hex File Ok" at once, before anyone
// could read it; the caption stays for a moment, with the window painting (and Escape
// heard) as during the operation itself.
void CTarvikDlg::ShowReloadNotice() {
    if (!m_bReloaded)
        return;
    m_bReloaded = false;
    platform::SleepKeepingAlive(kReloadNoticeMs, [this] { m_FrontEnd.KeepAlive(); });
}

// Decodes the first m_nFileLength bytes of the text area and commits the result: the image
// and its last address on success, the decoder's message in a box otherwise.
int CTarvikDlg::DecodeIntelHex() {
    if (m_nFileLength > m_FileBuffer.size()) {
        AfxMessageBox(this, kFileTooLarge, MB_OK);
        return FALSE;
    }
    const isp::HexDecodeResult result = isp::DecodeIntelHex(m_FileBuffer.data(), m_nFileLength);
    if (!result.Ok()) {
        AfxMessageBox(this, result.message, MB_OK);
        return FALSE;
    }
    m_FlashImage = result.image;
    m_nLastAddress = result.nLastAddress;
    m_bImageLoaded = TRUE;
    // The image's file, if any, is the one OpenHexFile names next.
    m_LoadedIdentity.reset();
    return TRUE;
}

// Stores one record straight into the dialog's image; a record outside it is refused whole.
int CTarvikDlg::StoreHexRecord(DWORD nAddress, const BYTE* pData, BYTE nCount) {
    return isp::StoreHexRecord(m_FlashImage, m_nLastAddress, nAddress, pData, nCount);
}

BYTE CTarvikDlg::HexDigitValue(BYTE c) {
    return isp::HexDigitValue(c);
}
