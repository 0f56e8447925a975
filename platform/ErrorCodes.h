// Error codes in Win32 numbering, the last error of the calling thread, and the system's
// text for each code. An errno without a Win32 counterpart is kept as
// kErrnoBit | errno so that nothing is lost.
#pragma once

#include "base/WinTypes.h"

#include <optional>
#include <string>

enum : DWORD {
    ERROR_SUCCESS = 0,
    ERROR_INVALID_FUNCTION = 1,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_PATH_NOT_FOUND = 3,
    ERROR_TOO_MANY_OPEN_FILES = 4,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_HANDLE = 6,
    ERROR_NOT_ENOUGH_MEMORY = 8,
    ERROR_INVALID_DATA = 13,
    ERROR_WRITE_PROTECT = 19,
    ERROR_NOT_READY = 21,
    ERROR_WRITE_FAULT = 29,
    ERROR_READ_FAULT = 30,
    ERROR_GEN_FAILURE = 31,
    ERROR_SHARING_VIOLATION = 32,
    ERROR_LOCK_VIOLATION = 33,
    ERROR_HANDLE_EOF = 38,
    ERROR_NOT_SUPPORTED = 50,
    ERROR_DEV_NOT_EXIST = 55,
    ERROR_FILE_EXISTS = 80,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_DISK_FULL = 112,
    ERROR_BUSY = 170,
    ERROR_ALREADY_EXISTS = 183,
    ERROR_FILENAME_EXCED_RANGE = 206,
    ERROR_PIPE_NOT_CONNECTED = 233,
    ERROR_DIRECTORY = 267,
    ERROR_NO_SUCH_DEVICE = 433,
    ERROR_IO_DEVICE = 1117,
    ERROR_DEVICE_NOT_CONNECTED = 1167,
    ERROR_TIMEOUT = 1460,
};

namespace platform {

inline constexpr DWORD kErrnoBit = 0x20000000u;

// The Win32 code for an errno value, or kErrnoBit | errno when there is none.
DWORD Win32ErrorFromErrno(int error);
// The system's text for a code, without a line end; nothing for an unknown code.
std::optional<std::string> SystemErrorText(DWORD code);
// Sets the calling thread's last error from an errno value.
void SetLastErrorFromErrno(int error);

} // namespace platform

DWORD GetLastError();
void SetLastError(DWORD code);
