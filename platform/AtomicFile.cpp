#include "platform/AtomicFile.h"

#include "platform/LinkTarget.h"
#include "platform/TemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Names taken by someone else are skipped; this many in a row means something is wrong.
constexpr int kNameAttempts = 100;
constexpr mode_t kNewFileMode = 0600;
constexpr mode_t kSharedFileMode = 0666;

struct Owner {
    uid_t uid;
    gid_t gid;
};

std::mutex g_nameMutex;
TemporaryNameSource g_nameSource;

std::string RandomSuffix() {
    static constexpr char kChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string suffix(10, 'x');
    for (char& c : suffix)
        c = kChars[pick(generator)];
    return suffix;
}

std::string NextSuffix() {
    std::lock_guard lock(g_nameMutex);
    return g_nameSource ? g_nameSource() : RandomSuffix();
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr char kTemporaryEnd[] = ".tmp";

// A replaced file keeps its owner and group (as root, a save of a user's file must leave it
// theirs). A new file of the program's own, made by root in a folder of another user's,
// takes that folder's owner and group, so that its user can go on using it.
std::optional<Owner> OwnerFor(const std::string& file, const struct stat* old, NewFile newFile) {
    if (old != nullptr) {
        if (old->st_uid == ::geteuid() && old->st_gid == ::getegid())
            return std::nullopt;
        return Owner{old->st_uid, old->st_gid};
    }
    if (newFile != NewFile::Private || ::geteuid() != 0)
        return std::nullopt;
    struct stat folder {};
    if (::stat(FolderOf(file).c_str(), &folder) != 0 || folder.st_uid == 0)
        return std::nullopt;
    return Owner{folder.st_uid, folder.st_gid};
}

// A rename is only durable once the folder that holds the names is synced too.
int SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return result;
}

} // namespace

void SetTemporaryNameSource(TemporaryNameSource source) {
    std::lock_guard lock(g_nameMutex);
    g_nameSource = std::move(source);
}

AtomicFile::~AtomicFile() {
    Discard();
}

bool AtomicFile::Fail(int error) {
    Discard();
    m_error = error;
    return false;
}

bool AtomicFile::Create(const std::string& target, NewFile newFile) {
    Discard();
    m_error = 0;
    m_target = target;
    // A link is written through: its target is replaced, the link stays a link.
    if (const int error = FollowLinks(target, m_file); error != 0)
        return Fail(error);
    // Shared: created 0666 and narrowed by the umask, as the system makes any new file.
    std::optional<mode_t> mode;
    if (newFile == NewFile::Private)
        mode = kNewFileMode;
    struct stat old {};
    const bool exists = ::stat(m_file.c_str(), &old) == 0;
    // Only a file is replaced: a rename over a FIFO or a device node would take its place
    // (as root even /dev/null's). A directory is refused by the rename itself.
    if (exists && !S_ISREG(old.st_mode) && !S_ISDIR(old.st_mode))
        return Fail(EEXIST);
    if (exists && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;
    const mode_t createMode = mode ? kNewFileMode : kSharedFileMode;
    const std::optional<Owner> owner =
        OwnerFor(m_file, exists && S_ISREG(old.st_mode) ? &old : nullptr, newFile);

    const std::string stem = FolderOf(m_file) + "/." + NameOf(m_file) + ".";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = stem + NextSuffix() + kTemporaryEnd;
        const int fd = ::open(candidate.c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue; // taken, perhaps planted: never opened, try another name
            m_error = errno;
            return false;
        }
        m_fd = fd;
        m_temporary = candidate;
        m_slot = RegisterTemporaryFile(candidate);
        // Held while the file is ours, so that a later start can tell a file left by a
        // killed program (which nobody holds) from one that is being written.
        (void)::flock(m_fd, LOCK_EX | LOCK_NB);
        // Before the mode: a change of owner clears the set-id bits. A file system without
        // owners refuses it, and the file then has the writer's owner, as any new file.
        if (owner)
            (void)!::fchown(m_fd, owner->uid, owner->gid);
        // The umask may have narrowed the mode at creation; the old file's mode counts.
        if (mode && ::fchmod(m_fd, *mode) != 0)
            return Fail(errno);
        return true;
    }
    m_error = EEXIST;
    return false;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
    if (m_fd < 0)
        return Fail(m_error != 0 ? m_error : EBADF);
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(m_fd, bytes + done, size - done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool AtomicFile::Commit() {
    if (m_fd < 0)
        return Fail(m_error != 0 ? m_error : EBADF);
    if (::fsync(m_fd) != 0)
        return Fail(errno);
    // Renamed while still open and held, so that it is never taken for a left-over file.
    if (::rename(m_temporary.c_str(), m_file.c_str()) != 0)
        return Fail(errno);
    UnregisterTemporaryFile(m_slot);
    m_slot = -1;
    m_temporary.clear();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        m_error = errno; // synced already, so this only reports a late write error
        return false;
    }
    if (const int error = SyncFolder(FolderOf(m_file)); error != 0) {
        m_error = error; // the new file is in place; only its durability is in doubt
        return false;
    }
    return true;
}

void AtomicFile::Discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    UnregisterTemporaryFile(m_slot);
    m_slot = -1;
}

int WriteFileAtomically(const std::string& target, std::string_view content, NewFile newFile) {
    AtomicFile file;
    if (!file.Create(target, newFile) || !file.Write(content.data(), content.size()) ||
        !file.Commit())
        return file.Error() != 0 ? file.Error() : EIO;
    return 0;
}

std::string ReplaceFileAtomically(const std::string& target, std::string_view content) {
    const int error = WriteFileAtomically(target, content);
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

} // namespace platform

namespace platform {

int RemoveStaleTemporaryFiles(const std::string& target) {
    std::string file;
    if (FollowLinks(target, file) != 0)
        return 0;
    const std::string folder = FolderOf(file);
    const std::string prefix = "." + NameOf(file) + ".";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        const std::size_t end = sizeof kTemporaryEnd - 1;
        if (name.size() <= prefix.size() + end || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - end, end, kTemporaryEnd) != 0)
            continue;
        // The random part has no dot: ".x.hex.state.AB.tmp" is the side file's, not x.hex's.
        const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - end);
        if (middle.find('.') != std::string::npos)
            continue;
        const std::string path = folder + "/" + name;
        const int fd =
            ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Only a file of ours that no program holds: one being written is held by its writer.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
            (info.st_uid == ::geteuid() || ::geteuid() == 0) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

} // namespace platform
