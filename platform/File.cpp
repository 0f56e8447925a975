#include "platform/File.h"

#include "platform/ErrorCodes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CauseText {
    int cause;
    const char* text;
};

constexpr CauseText kCauseTexts[] = {
    {CFileException::genericException, "An unknown error occurred while accessing %1."},
    {CFileException::fileNotFound, "%1 was not found."},
    {CFileException::badPath, "%1 contains an invalid path."},
    {CFileException::tooManyOpenFiles,
     "%1 could not be opened because there are too many open files."},
    {CFileException::accessDenied, "Access to %1 was denied."},
    {CFileException::invalidFile, "An invalid file handle was associated with %1."},
    {CFileException::removeCurrentDir,
     "%1 could not be removed because it is the current directory."},
    {CFileException::directoryFull, "%1 could not be created because the directory is full."},
    {CFileException::badSeek, "Seek failed on %1"},
    {CFileException::hardIO, "A hardware I/O error was reported while accessing %1."},
    {CFileException::sharingViolation, "A sharing violation occurred while accessing %1."},
    {CFileException::lockViolation, "A locking violation occurred while accessing %1."},
    {CFileException::diskFull, "Disk full while accessing %1."},
    {CFileException::endOfFile, "An attempt was made to access %1 past its end."},
    {CFileException::notRegularFile, "%1 is not a regular file."},
};

} // namespace

CFileException::CFileException(int cause, long lOsError, std::string fileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(std::move(fileName)) {}

std::string CFileException::GetErrorMessage() const {
    const char* pattern = nullptr;
    for (const CauseText& entry : kCauseTexts) {
        if (entry.cause == m_cause)
            pattern = entry.text;
    }
    if (pattern == nullptr)
        pattern = kCauseTexts[0].text;
    std::string text(pattern);
    const std::size_t at = text.find("%1");
    if (at != std::string::npos)
        text.replace(at, 2, m_strFileName);
    return text;
}

BOOL CFileException::GetErrorMessage(char* lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError == nullptr || nMaxError == 0)
        return FALSE;
    const std::string text = GetErrorMessage();
    const std::size_t length = std::min<std::size_t>(text.size(), nMaxError - 1);
    std::memcpy(lpszError, text.data(), length);
    lpszError[length] = '\0';
    return TRUE;
}

void CFileException::Dump(std::ostream& dc) const {
    CException::Dump(dc);
    dc << "m_cause = " << m_cause << "\nm_lOsError = " << m_lOsError;
}

int CFileException::OsErrorToException(int error) {
    switch (error) {
    case ENOENT:
        return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return badPath;
    case EMFILE:
    case ENFILE:
        return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EBUSY:
        return removeCurrentDir;
    case ESPIPE:
        return badSeek;
    case EIO:
        return hardIO;
    case EWOULDBLOCK:
        return sharingViolation;
    case ENOLCK:
        return lockViolation;
    case ENOSPC:
    case EDQUOT:
        return diskFull;
    default:
        return genericException;
    }
}

CFile::CFile(const std::string& path, UINT nOpenFlags) {
    CFileException error;
    if (!Open(path, nOpenFlags, &error))
        throw error;
}

CFile::~CFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

BOOL CFile::Open(const std::string& path, UINT nOpenFlags, CFileException* pError) {
    Close();
    m_strFileName = path;
    // Opening never waits: a FIFO with nobody at the other end would block in open itself.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    switch (nOpenFlags & 0x3) {
    case modeWrite:
        flags |= O_WRONLY;
        break;
    case modeReadWrite:
        flags |= O_RDWR;
        break;
    default:
        flags |= O_RDONLY;
        break;
    }
    const bool creating = (nOpenFlags & modeCreate) != 0;
    if (creating)
        flags |= O_CREAT; // emptied below, once the lock is held

    auto fail = [&](int error, int cause) {
        if (error != 0)
            platform::SetLastErrorFromErrno(error);
        else
            SetLastError(ERROR_NOT_SUPPORTED);
        if (pError != nullptr)
            *pError = CFileException(cause, error, path);
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return FALSE;
    };
    auto failErrno = [&](int error) {
        return fail(error, CFileException::OsErrorToException(error));
    };

    if (path.empty())
        return failErrno(ENOENT);
    m_fd = ::open(path.c_str(), flags, 0666);
    if (m_fd < 0) {
        const int error = errno;
        // A FIFO that no program reads cannot be opened for writing without waiting. ENXIO
        // says "no such device"; the pipe's own code says what is missing.
        struct stat node {};
        if (error == ENXIO && (flags & O_ACCMODE) != O_RDONLY && ::stat(path.c_str(), &node) == 0 &&
            S_ISFIFO(node.st_mode)) {
            failErrno(error);
            SetLastError(ERROR_PIPE_NOT_CONNECTED);
            return FALSE;
        }
        return failErrno(error);
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0)
        return failErrno(errno);
    if (S_ISDIR(info.st_mode))
        return failErrno(EISDIR);
    // Data are read from regular files only: /dev/zero never ends, a FIFO may never speak.
    if (!S_ISREG(info.st_mode) && (nOpenFlags & 0x3) == modeRead)
        return fail(0, CFileException::notRegularFile);
    // Reads and writes wait as usual from here on.
    const int status = ::fcntl(m_fd, F_GETFL);
    if (status < 0 || ::fcntl(m_fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return failErrno(errno);

    // Sharing is advisory here: other programs that lock honour it.
    const UINT share = nOpenFlags & 0x70;
    if (share == shareExclusive || share == shareDenyWrite || share == shareDenyRead) {
        const int lock =
            (share == shareDenyWrite && (nOpenFlags & 0x3) == modeRead) ? LOCK_SH : LOCK_EX;
        if (::flock(m_fd, lock | LOCK_NB) != 0)
            return failErrno(errno);
    }
    // Only now, with the lock held, may a file that someone else is using be emptied.
    if (creating && S_ISREG(info.st_mode) && ::ftruncate(m_fd, 0) != 0)
        return failErrno(errno);
    return TRUE;
}

std::uint64_t CFile::GetLength() const {
    struct stat info {};
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0)
        ThrowOsError(m_fd < 0 ? EBADF : errno);
    return static_cast<std::uint64_t>(info.st_size);
}

platform::FileIdentity CFile::GetIdentity() const {
    const std::optional<platform::FileIdentity> identity = platform::FileIdentityOfDescriptor(m_fd);
    if (!identity)
        ThrowOsError(m_fd < 0 ? EBADF : errno);
    return *identity;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    if (m_fd < 0)
        ThrowOsError(EBADF);
    UINT total = 0;
    auto* out = static_cast<char*>(lpBuf);
    while (total < nCount) {
        const ssize_t got = ::read(m_fd, out + total, nCount - total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        if (got == 0)
            break;
        total += static_cast<UINT>(got);
    }
    return total;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    if (m_fd < 0)
        ThrowOsError(EBADF);
    UINT total = 0;
    const auto* in = static_cast<const char*>(lpBuf);
    while (total < nCount) {
        const ssize_t put = ::write(m_fd, in + total, nCount - total);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            ThrowOsError(errno);
        }
        total += static_cast<UINT>(put);
    }
}

void CFile::Close() {
    if (m_fd >= 0) {
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            ThrowOsError(errno);
    }
}

void CFile::Remove(const std::string& path) {
    if (::unlink(path.c_str()) != 0) {
        const int error = errno;
        platform::SetLastErrorFromErrno(error);
        throw CFileException(CFileException::OsErrorToException(error), error, path);
    }
}

void CFile::ThrowOsError(int error) const {
    platform::SetLastErrorFromErrno(error);
    throw CFileException(CFileException::OsErrorToException(error), error, m_strFileName);
}
