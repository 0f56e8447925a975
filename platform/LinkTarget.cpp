#include "platform/LinkTarget.h"

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// As many links as the system itself follows in one path.
constexpr int kMostLinks = 40;

std::string FolderPrefix(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

int FollowLinks(const std::string& path, std::string& target) {
    std::string current = path;
    for (int hop = 0; hop <= kMostLinks; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = current; // a file, or nothing yet: the write goes here
            return 0;
        }
        char text[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), text, sizeof text - 1);
        if (length < 0)
            return errno;
        const std::string link(text, static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : FolderPrefix(current) + link;
    }
    return ELOOP;
}

} // namespace platform
