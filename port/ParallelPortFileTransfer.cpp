#include "port/ParallelPortFileTransfer.h"

#include "base/Clock.h"
#include "platform/Assert.h"
#include "platform/ErrorCodes.h"
#include "platform/File.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

// Deletes what a failed receive left behind. Only a regular file is removed (a link to
// one loses the link): a device or other special file named as the destination is never
// unlinked. Failing to remove it must not hide the failure that made us try.
void RemovePartialFile(CFile& file, const std::string& sPath) {
    try {
        file.Close();
    } catch (const CFileException&) {
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(sPath, error))
        return;
    try {
        CFile::Remove(sPath);
    } catch (const CFileException&) {
    }
}

} // namespace

CParallelPortFileTransfer::CParallelPortFileTransfer(CParallelPort* pPort) : m_pPort(nullptr) {
    ASSERT(pPort != nullptr);
    if (pPort == nullptr)
        return;
    ASSERT(pPort->IsOpen());
    if (!pPort->IsOpen())
        return;

    // The handshake works on the plain data and status registers, which an ECP port only
    // offers in its standard mode.
    if (pPort->GetSettings().m_Type == CParallelPortSettings::ParallelTypeECP)
        pPort->SetECPMode(CParallelPortSettings::ECPModeSPP);

    pPort->WriteData(0x08); // idle: handshake high

    // The other side shows its idle level on our status bit 6. As in the byte handshake,
    // the time is checked before the status just read counts.
    const DWORD dwStart = GetTickCount();
    for (;;) {
        const int nStatus = pPort->ReadStatus();
        if (GetTickCount() - dwStart > pPort->GetTimeout()) {
            TRACE("Could not setup file transfer, other end busy\n");
            ThrowParallelException(ERROR_TIMEOUT);
        }
        if ((nStatus & 0x40) != 0)
            break;
    }
    m_pPort = pPort;
}

CParallelPortFileTransfer::~CParallelPortFileTransfer() {
    m_pPort = nullptr;
}

void CParallelPortFileTransfer::MakeNameField(const std::string& sPath,
                                              BYTE (&field)[kNameFieldSize]) {
    std::memset(field, 0, sizeof field);
    const std::size_t slash = sPath.find_last_of('/');
    const std::string sName = slash == std::string::npos ? sPath : sPath.substr(slash + 1);
    // The receiver does not use the name, so a longer one is simply cut; the last byte of
    // the field stays 0.
    const std::size_t length = std::min<std::size_t>(sName.size(), kNameFieldSize - 1);
    std::memcpy(field, sName.data(), length);
}

void CParallelPortFileTransfer::SendFile(const std::string& sLocalFile) {
    ASSERT(m_pPort != nullptr);
    if (m_pPort == nullptr)
        return;

    CFile file;
    if (!file.Open(sLocalFile, CFile::modeRead | CFile::shareDenyWrite)) {
        const DWORD dwError = GetLastError();
        TRACE("Could not open the file to send, %s\n", sLocalFile.c_str());
        SetLastError(dwError);
        ThrowParallelException(0);
    }

    try {
        // The length field has 32 bits; a longer file would arrive cut short and look
        // complete, so it is refused before anything goes out.
        const std::uint64_t nFileLength = file.GetLength();
        if (nFileLength > std::numeric_limits<DWORD>::max()) {
            TRACE("The file to send is too long for the transfer, %s\n", sLocalFile.c_str());
            ThrowParallelException(platform::Win32ErrorFromErrno(EFBIG));
        }
        const DWORD dwLength = static_cast<DWORD>(nFileLength);

        BYTE name[kNameFieldSize];
        MakeNameField(sLocalFile, name);
        if (!m_pPort->WriteUsingNibbleMode(name, kNameFieldSize)) {
            TRACE("Failed to send the filename\n");
            ThrowParallelException(ERROR_TIMEOUT);
        }

        const BYTE length[4] = {static_cast<BYTE>(dwLength), static_cast<BYTE>(dwLength >> 8),
                                static_cast<BYTE>(dwLength >> 16),
                                static_cast<BYTE>(dwLength >> 24)};
        if (!m_pPort->WriteUsingNibbleMode(length, sizeof length)) {
            TRACE("Failed to send the file length\n");
            ThrowParallelException(ERROR_TIMEOUT);
        }

        // Never more than the length announced goes out, so the stream stays in step with
        // the receiver even when the file grows meanwhile; a file that shrank is an error,
        // since the receiver is still waiting for the rest.
        std::vector<BYTE> buffer(kChunkSize);
        DWORD dwRemaining = dwLength;
        for (;;) {
            const UINT nRead = file.Read(buffer.data(), kChunkSize);
            if (nRead == 0 || dwRemaining == 0)
                break;
            const DWORD dwSend = std::min<DWORD>(nRead, dwRemaining);
            if (!m_pPort->WriteUsingNibbleMode(buffer.data(), dwSend)) {
                TRACE("Failed to send the file contents\n");
                ThrowParallelException(ERROR_TIMEOUT);
            }
            dwRemaining -= dwSend;
        }
        if (dwRemaining != 0) {
            TRACE("An error occurred reading from the file to send\n");
            ThrowParallelException(ERROR_HANDLE_EOF);
        }
    } catch (const CFileException&) {
        const DWORD dwError = GetLastError();
        TRACE("An error occurred reading from the file to send\n");
        SetLastError(dwError);
        ThrowParallelException(0);
    }
}

void CParallelPortFileTransfer::ReceiveFile(const std::string& sLocalFile) {
    ASSERT(m_pPort != nullptr);
    if (m_pPort == nullptr)
        return;

    CFile file;
    if (!file.Open(sLocalFile, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite)) {
        const DWORD dwError = GetLastError();
        TRACE("Could not open the file to receive into, %s\n", sLocalFile.c_str());
        SetLastError(dwError);
        ThrowParallelException(0);
    }

    // The name is read to keep the stream in step; the caller chose where the file goes.
    BYTE name[kNameFieldSize];
    if (!m_pPort->ReadUsingNibbleMode(name, kNameFieldSize)) {
        TRACE("Failed to receive the filename\n");
        RemovePartialFile(file, sLocalFile);
        ThrowParallelException(ERROR_TIMEOUT);
    }

    BYTE length[4];
    if (!m_pPort->ReadUsingNibbleMode(length, sizeof length)) {
        TRACE("Failed to receive the file length\n");
        RemovePartialFile(file, sLocalFile);
        ThrowParallelException(ERROR_TIMEOUT);
    }
    DWORD dwRemaining = static_cast<DWORD>(length[0]) | (static_cast<DWORD>(length[1]) << 8) |
                        (static_cast<DWORD>(length[2]) << 16) |
                        (static_cast<DWORD>(length[3]) << 24);

    try {
        std::vector<BYTE> buffer(kChunkSize);
        do {
            const DWORD dwChunk = std::min(dwRemaining, kChunkSize);
            if (!m_pPort->ReadUsingNibbleMode(buffer.data(), dwChunk)) {
                TRACE("Failed to receive the file contents\n");
                RemovePartialFile(file, sLocalFile);
                ThrowParallelException(ERROR_TIMEOUT);
            }
            file.Write(buffer.data(), dwChunk);
            dwRemaining -= dwChunk;
        } while (dwRemaining != 0);
        // Closing here, inside the handler's reach, reports data the system could not
        // write out on close like any other write error.
        file.Close();
    } catch (const CFileException&) {
        const DWORD dwError = GetLastError();
        TRACE("An error occurred writing the file which was being received\n");
        SetLastError(dwError);
        ThrowParallelException(0);
    }
}
