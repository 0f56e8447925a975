#include "platform/ErrorCodes.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace platform {

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ErrorEntry {
    DWORD code;
    const char* text;
};

// Windows' standard wording for the codes this system can meet.
constexpr ErrorEntry kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command."},
    {ERROR_INVALID_DATA, "The data is invalid."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device."},
    {ERROR_READ_FAULT, "The system cannot read from the specified device."},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_LOCK_VIOLATION, "The process cannot access the file because another process has "
                           "locked a portion of the file."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_DEV_NOT_EXIST, "The specified network resource or device is no longer available."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_BUSY, "The requested resource is in use."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_PIPE_NOT_CONNECTED, "No process is on the other end of the pipe."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_NO_SUCH_DEVICE, "A device which does not exist was specified."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
    {ERROR_DEVICE_NOT_CONNECTED, "The device is not connected."},
    {ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
};

// errno values at the system-call boundary and their Win32 counterparts.
constexpr std::pair<int, DWORD> kErrnoMap[] = {
    {0, ERROR_SUCCESS},
    {ENOENT, ERROR_FILE_NOT_FOUND},
    {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},
    {EPERM, ERROR_ACCESS_DENIED},
    {EISDIR, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_WRITE_PROTECT},
    {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
    {ENFILE, ERROR_TOO_MANY_OPEN_FILES},
    {EBADF, ERROR_INVALID_HANDLE},
    {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EBUSY, ERROR_BUSY},
    {EEXIST, ERROR_FILE_EXISTS},
    {EINVAL, ERROR_INVALID_PARAMETER},
    {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EIO, ERROR_IO_DEVICE},
    {ETIMEDOUT, ERROR_TIMEOUT},
    {ENODEV, ERROR_NO_SUCH_DEVICE},
    {EOPNOTSUPP, ERROR_NOT_SUPPORTED},
    // A lock held by another program: what Windows reports for a file opened elsewhere.
    {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
#if EAGAIN != EWOULDBLOCK
    {EAGAIN, ERROR_SHARING_VIOLATION},
#endif
};

} // namespace

DWORD Win32ErrorFromErrno(int error) {
    for (const auto& [errnoValue, code] : kErrnoMap) {
        if (errnoValue == error)
            return code;
    }
    return kErrnoBit | static_cast<DWORD>(error);
}

std::optional<std::string> SystemErrorText(DWORD code) {
    for (const ErrorEntry& entry : kErrorTexts) {
        if (entry.code == code)
            return std::string(entry.text);
    }
    if ((code & kErrnoBit) != 0 && (code & ~kErrnoBit) != 0 && (code & ~kErrnoBit) < 4096) {
        const int error = static_cast<int>(code & ~kErrnoBit);
        const char* description = strerrordesc_np(error);
        if (description != nullptr)
            return std::string(description) + ".";
    }
    return std::nullopt;
}

void SetLastErrorFromErrno(int error) {
    t_lastError = Win32ErrorFromErrno(error);
}

} // namespace platform

DWORD GetLastError() {
    return platform::t_lastError;
}

void SetLastError(DWORD code) {
    platform::t_lastError = code;
}
