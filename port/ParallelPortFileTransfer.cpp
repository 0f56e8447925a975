#include "port/ParallelPortFileTransfer.h"

#include "base/Clock.h"
#include "platform/Assert.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorCodes.h"
#include "platform/File.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

CParallelPortFileTransfer::CParallelPortFileTransfer(CParallelPort* pPort) : m_pPort(nullptr) {
    // Without an open port there is nothing to transfer on; saying so now spares the
    // caller a transfer object that would only fail later, or silently do nothing.
    ASSERT(pPort != nullptr);
    ASSERT(pPort == nullptr || pPort->IsOpen());
    if (pPort == nullptr || !pPort->IsOpen()) {
        TRACE("Could not setup file transfer, the port is not open\n");
        ThrowParallelException(ERROR_INVALID_HANDLE);
    }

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

    m_dwLastLength = 0;
    CFile file;
    CFileException openError;
    if (!file.Open(sLocalFile, CFile::modeRead | CFile::shareDenyWrite, &openError)) {
        const DWORD dwError = GetLastError();
        // A device or a FIFO has no length to announce and may never end.
        if (openError.m_cause == CFileException::notRegularFile)
            TRACE("The file to send is not a regular file, %s\n", sLocalFile.c_str());
        else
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
        m_dwLastLength = dwLength;
    } catch (const CFileException&) {
        const DWORD dwError = GetLastError();
        TRACE("An error occurred reading from the file to send\n");
        SetLastError(dwError);
        ThrowParallelException(0);
    }
}

namespace {

// Where the bytes of a receive go: a regular destination (or a new one) gets a temporary
// file beside it that replaces it only once the last byte is in, so a receive that fails
// keeps the file that was there; a device or a FIFO named as the destination is written
// directly, since it cannot be replaced, and without a lock: its node is shared by every
// program on the machine, and a lock on it would only make two receives into /dev/null
// refuse each other.
class ReceiveTarget {
public:
    // FALSE with the last error set when the destination cannot be written.
    BOOL Open(const std::string& sPath) {
        if (sPath.empty()) { // no file has that name, and no temporary file is made for it
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        std::string target = sPath;
        struct stat info {};
        if (::stat(sPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            m_direct = true;
            return m_file.Open(sPath, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
        }
        if (char* resolved = ::realpath(sPath.c_str(), nullptr)) { // a link: where it points
            target = resolved;
            std::free(resolved);
            // Replacing it must not get round its permissions.
            if (::access(target.c_str(), W_OK) != 0) {
                platform::SetLastErrorFromErrno(errno);
                return FALSE;
            }
        }
        // The file there is locked before anything happens to it: a program that reads or
        // writes it under a lock keeps it, and we report the sharing violation.
        if (!m_old.Open(target, CFile::modeRead | CFile::shareExclusive) &&
            GetLastError() != ERROR_FILE_NOT_FOUND)
            return FALSE;
        if (!m_temporary.Create(target)) {
            platform::SetLastErrorFromErrno(m_temporary.Error());
            return FALSE;
        }
        return TRUE;
    }

    // Throws CFileException with the last error set when the bytes cannot be written.
    void Write(const BYTE* pData, DWORD dwCount) {
        if (m_direct) {
            m_file.Write(pData, dwCount);
        } else if (!m_temporary.Write(pData, dwCount)) {
            ThrowFileError(m_temporary.Error());
        }
    }

    // Puts the complete file in place; throws CFileException when that fails.
    void Finish() {
        if (m_direct) {
            m_file.Close();
            return;
        }
        if (!m_temporary.Commit())
            ThrowFileError(m_temporary.Error());
    }

    // Forgets a receive that failed: the temporary file goes, the old file stays.
    void Abandon() {
        if (m_direct) {
            try {
                m_file.Close();
            } catch (const CFileException&) {
            }
        }
        m_temporary.Discard();
    }

private:
    [[noreturn]] void ThrowFileError(int error) {
        m_temporary.Discard();
        platform::SetLastErrorFromErrno(error);
        throw CFileException(CFileException::OsErrorToException(error), error,
                             m_temporary.Target());
    }

    bool m_direct = false;
    CFile m_file; // a device or FIFO destination
    CFile m_old;  // the regular file being replaced, locked meanwhile
    platform::AtomicFile m_temporary;
};

} // namespace

void CParallelPortFileTransfer::ReceiveFile(const std::string& sLocalFile) {
    ASSERT(m_pPort != nullptr);
    if (m_pPort == nullptr)
        return;
    m_dwLastLength = 0;

    ReceiveTarget target;
    if (!target.Open(sLocalFile)) {
        const DWORD dwError = GetLastError();
        TRACE("Could not open the file to receive into, %s\n", sLocalFile.c_str());
        SetLastError(dwError);
        ThrowParallelException(0);
    }

    // The name is read to keep the stream in step; the caller chose where the file goes.
    BYTE name[kNameFieldSize];
    if (!m_pPort->ReadUsingNibbleMode(name, kNameFieldSize)) {
        TRACE("Failed to receive the filename\n");
        target.Abandon();
        ThrowParallelException(ERROR_TIMEOUT);
    }

    BYTE length[4];
    if (!m_pPort->ReadUsingNibbleMode(length, sizeof length)) {
        TRACE("Failed to receive the file length\n");
        target.Abandon();
        ThrowParallelException(ERROR_TIMEOUT);
    }
    const DWORD dwLength = static_cast<DWORD>(length[0]) | (static_cast<DWORD>(length[1]) << 8) |
                           (static_cast<DWORD>(length[2]) << 16) |
                           (static_cast<DWORD>(length[3]) << 24);

    try {
        std::vector<BYTE> buffer(kChunkSize);
        DWORD dwRemaining = dwLength;
        do {
            const DWORD dwChunk = std::min(dwRemaining, kChunkSize);
            if (!m_pPort->ReadUsingNibbleMode(buffer.data(), dwChunk)) {
                TRACE("Failed to receive the file contents\n");
                target.Abandon();
                ThrowParallelException(ERROR_TIMEOUT);
            }
            target.Write(buffer.data(), dwChunk);
            dwRemaining -= dwChunk;
        } while (dwRemaining != 0);
        // Synced and put in place here, inside the handler's reach, so that data the system
        // could not write out is reported like any other write error.
        target.Finish();
    } catch (const CFileException&) {
        const DWORD dwError = GetLastError();
        TRACE("An error occurred writing the file which was being received\n");
        target.Abandon();
        SetLastError(dwError);
        ThrowParallelException(0);
    }
    m_dwLastLength = dwLength;
}
