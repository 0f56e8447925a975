// What tells one version of a file from another without reading it: the file system's
// inode (a file replaced by rename, as compilers and objcopy write theirs, is a new one),
// its size and its modification time to the nanosecond.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of what the path names now (a link followed); nothing when no file can be
// found there or looked at.
std::optional<FileIdentity> FileIdentityOf(const std::string& path);

// The identity of an open file, from its descriptor; nothing when it cannot be looked at.
std::optional<FileIdentity> FileIdentityOfDescriptor(int fd);

} // namespace platform
