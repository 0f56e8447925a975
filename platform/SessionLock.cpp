#include "platform/SessionLock.h"

#include <cerrno>
#include <charconv>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

pid_t ReadHolder(int fd) {
    char text[32] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got <= 0)
        return 0;
    long value = 0;
    const auto [end, error] = std::from_chars(text, text + got, value);
    if (error != std::errc() || value <= 0 || (end != text + got && *end != '\n'))
        return 0;
    return static_cast<pid_t>(value);
}

} // namespace

SessionLock::~SessionLock() {
    Release();
}

SessionLock::Result SessionLock::Acquire(const std::string& lockPath) {
    Release();
    m_holder = 0;
    m_error = 0;
    // A lock file that is there already is opened as it is; only a missing one is created.
    int fd = ::open(lockPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = errno;
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            m_holder = ReadHolder(fd);
            ::close(fd);
            return Result::InUse;
        }
        ::close(fd);
        m_error = error;
        return Result::Failed;
    }
    m_fd = fd;
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(m_fd, 0) == 0)
        (void)!::pwrite(m_fd, pid.data(), pid.size(), 0);
    return Result::Held;
}

void SessionLock::Release() {
    if (m_fd >= 0) {
        ::close(m_fd); // closing the last descriptor releases the lock
        m_fd = -1;
    }
}

} // namespace platform
