#include "platform/TraceFile.h"

#include "platform/StopSignals.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// How often a wait for a slow reader looks whether a stop signal has come.
constexpr int kStopCheckMs = 50;

// SIGPIPE held back on this thread while an object lives, and one that a write raised
// taken away before it is let through: a reader that closed its end makes the write fail
// with EPIPE, which the trace reports, instead of ending the program.
class PipeSignalHeld {
public:
    PipeSignalHeld() {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        m_held = ::pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous) == 0;
        sigset_t pending;
        m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~PipeSignalHeld() {
        if (!m_held)
            return;
        sigset_t pending;
        if (!m_wasPending && ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            while (::sigtimedwait(&m_pipe, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    PipeSignalHeld(const PipeSignalHeld&) = delete;
    PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

private:
    sigset_t m_pipe{};
    sigset_t m_previous{};
    bool m_held = false;
    bool m_wasPending = false;
};

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::unique_ptr<TraceFile>
TraceFile::Open(const std::string& path, const std::vector<FileInUse>& inUse, std::string& error) {
    // No O_TRUNC: the file is emptied only once it is known not to be one in use. A file
    // made here is removed again when it turns out to be one (a command's input that did not
    // exist yet), so that a refused trace leaves nothing behind.
    constexpr int kFlags = O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool created = true;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), kFlags);
        if (fd < 0 && errno == ENOENT) // a link to a file yet to be made
            fd = ::open(path.c_str(), kFlags | O_CREAT, 0666);
    }
    if (fd < 0) {
        error = errno == ENXIO ? "it is a FIFO that no program reads" : std::strerror(errno);
        return nullptr;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    // Only a regular file loses its contents to a trace: a device named twice (/dev/null)
    // is shared harmlessly.
    for (const FileInUse& file : inUse) {
        struct stat other {};
        if (S_ISREG(opened.st_mode) && !file.path.empty() &&
            ::stat(file.path.c_str(), &other) == 0 && SameFile(opened, other)) {
            error =
                file.path == path ? "it is " + file.what : "it is " + file.path + ", " + file.what;
            ::close(fd);
            if (created)
                ::unlink(path.c_str());
            return nullptr;
        }
    }
    if (S_ISREG(opened.st_mode) && ::ftruncate(fd, 0) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    const bool pipe = S_ISFIFO(opened.st_mode) || S_ISSOCK(opened.st_mode);
    return std::unique_ptr<TraceFile>(new TraceFile(fd, pipe));
}

TraceFile::~TraceFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TraceFile::Write(std::string_view text) {
    if (m_fd < 0 || !m_error.empty())
        return false;
    if (!m_pipe) {
        while (!text.empty())
            if (!WriteSome(text))
                return false;
        return true;
    }
    const PipeSignalHeld held;
    while (!text.empty())
        if (!WriteSome(text))
            return false;
    return true;
}

bool TraceFile::WriteSome(std::string_view& text) {
    const ssize_t written = ::write(m_fd, text.data(), text.size());
    if (written > 0) {
        text.remove_prefix(static_cast<std::size_t>(written));
        return true;
    }
    if (written < 0 && errno == EINTR)
        return true;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return AwaitRoom() || Fail("its reader took no more before the program was asked to stop");
    if (written < 0 && errno == EPIPE)
        return Fail("its reader went away");
    return Fail(written < 0 ? std::strerror(errno) : "nothing could be written");
}

// A reader that falls behind is waited for, as long as no stop signal has come.
bool TraceFile::AwaitRoom() {
    for (;;) {
        if (StopSignalNoted() != 0)
            return false;
        pollfd file{m_fd, POLLOUT, 0};
        const int ready = ::poll(&file, 1, kStopCheckMs);
        if (ready > 0)
            return true; // room, or an error the next write reports
        if (ready < 0 && errno != EINTR)
            return true;
    }
}

bool TraceFile::Fail(std::string reason) {
    if (m_error.empty())
        m_error = std::move(reason);
    return false;
}

bool TraceFile::Close() {
    if (m_fd < 0)
        return m_error.empty();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        Fail(std::strerror(errno));
    return m_error.empty();
}

} // namespace platform
