#include "platform/SessionLock.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The first line of every lock file of ours; the holder's process id follows on the next.
constexpr std::string_view kMark = "tarvik session lock\n";
constexpr char kLockEnd[] = ".tarvik-lock";

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a lock file holds at the start: the mark, or nothing yet (a program that has just
// created it and not yet written it); anything else is not ours.
enum class Contents { Empty, Ours, Foreign };

Contents ReadContents(int fd, pid_t& holder) {
    holder = 0;
    char text[64] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    if (got == 0)
        return Contents::Empty;
    const std::string_view all(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    if (all.substr(0, kMark.size()) != kMark)
        return Contents::Foreign;
    const std::string_view pid = all.substr(kMark.size());
    long value = 0;
    const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), value);
    if (error == std::errc() && value > 0 && end != pid.data() + pid.size() && *end == '\n')
        holder = static_cast<pid_t>(value);
    return Contents::Ours;
}

std::string Describe(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder";
    if (S_ISLNK(mode))
        return "it is a symbolic link";
    if (S_ISFIFO(mode))
        return "it is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device";
    return "it is not a file";
}

// Ours to use: the user owns it, or (as root) the owner of the folder it is in, whom root
// gives the lock files it makes there.
bool OwnedByUs(const struct stat& info, const std::string& lockPath) {
    if (info.st_uid == ::geteuid())
        return true;
    struct stat folder {};
    return ::geteuid() == 0 && ::stat(FolderOf(lockPath).c_str(), &folder) == 0 &&
           info.st_uid == folder.st_uid;
}

} // namespace

SessionLock::~SessionLock() {
    Release();
}

std::string SessionLock::LockPathFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + kLockEnd;
}

SessionLock::Result SessionLock::Fail(std::string problem, bool notPermittedHere) {
    m_problem = std::move(problem);
    m_notPermittedHere = notPermittedHere;
    return Result::Failed;
}

SessionLock::Result SessionLock::Acquire(const std::string& lockPath) {
    Release();
    m_holder = 0;
    m_problem.clear();
    m_notPermittedHere = false;

    bool created = true;
    bool writable = true;
    int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        // There already: opened as it is, never created, truncated or followed through a
        // link. On a read-only disk a lock file of ours can still be locked for reading.
        created = false;
        // Anything but a file is not even opened: opening a device can do something.
        struct stat there {};
        if (::lstat(lockPath.c_str(), &there) == 0 && !S_ISREG(there.st_mode))
            return Fail(lockPath + ": " + Describe(there.st_mode));
        constexpr int kOpen = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        fd = ::open(lockPath.c_str(), O_RDWR | kOpen);
        if (fd < 0 && (errno == EROFS || errno == EACCES)) {
            writable = false;
            fd = ::open(lockPath.c_str(), O_RDONLY | kOpen);
        }
    }
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (!created && ::lstat(lockPath.c_str(), &info) == 0 &&
            (error == ELOOP || error == EISDIR || error == ENXIO))
            return Fail(lockPath + ": " + Describe(info.st_mode));
        const bool denied = error == EROFS || error == EACCES || error == EPERM;
        return Fail(lockPath + ": " + std::strerror(error), denied || (created && error == ENOENT));
    }
    const auto refuse = [&](const std::string& why, bool notPermittedHere = false) {
        ::close(fd);
        return Fail(lockPath + ": " + why, notPermittedHere);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return refuse(std::strerror(errno));
    if (!created) {
        if (!S_ISREG(info.st_mode))
            return refuse(Describe(info.st_mode));
        if (info.st_nlink != 1)
            return refuse("it is not Tarvik's lock file (it has other names, hard links)");
        if (!OwnedByUs(info, lockPath))
            return refuse("it is another user's", true);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            pid_t holder = 0;
            if (ReadContents(fd, holder) == Contents::Ours)
                m_holder = holder;
            // (Even one we made a moment ago: another program may have found it and locked
            // it first. It stays, as every lock file does.)
            ::close(fd);
            return Result::InUse;
        }
        return refuse(std::strerror(error));
    }
    pid_t previous = 0;
    if (!created && ReadContents(fd, previous) == Contents::Foreign)
        return refuse("it is not Tarvik's lock file");
    // The name must still be the file locked: one swapped in between the open and the lock
    // would let the next program lock another file.
    struct stat now {};
    if (::lstat(lockPath.c_str(), &now) != 0 || now.st_ino != info.st_ino ||
        now.st_dev != info.st_dev)
        return refuse("it was replaced while it was being locked");
    m_fd = fd;
    if (created && ::geteuid() == 0) {
        // A lock file made by root in a user's folder is given to that user, who must be
        // able to lock it later.
        struct stat folder {};
        if (::stat(FolderOf(lockPath).c_str(), &folder) == 0 && folder.st_uid != 0)
            (void)!::fchown(m_fd, folder.st_uid, folder.st_gid);
    }
    if (writable) {
        const std::string text = std::string(kMark) + std::to_string(::getpid()) + "\n";
        if (::ftruncate(m_fd, 0) == 0)
            (void)!::pwrite(m_fd, text.data(), text.size(), 0);
    }
    return Result::Held;
}

void SessionLock::Release() {
    if (m_fd >= 0) {
        ::close(m_fd); // closing the last descriptor releases the lock
        m_fd = -1;
    }
}

} // namespace platform
