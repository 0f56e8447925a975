#include "platform/KeptAside.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>

namespace platform {

namespace {

constexpr int kMostCopies = 100000;

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

} // namespace

std::string FreeUnusableSuffix(const std::vector<std::string>& files) {
    std::string suffix = kUnusableSuffix;
    // The bound only matters in a folder whose names cannot be looked at at all, where the
    // rename that follows fails anyway.
    for (int n = 2; n < kMostCopies; ++n) {
        bool free = true;
        for (const std::string& file : files)
            free = free && !Exists(file + suffix);
        if (free)
            return suffix;
        suffix = std::string(kUnusableSuffix) + "." + std::to_string(n);
    }
    return suffix;
}

int KeepAside(const std::vector<std::string>& files, std::vector<std::string>& kept) {
    kept.clear();
    const std::string suffix = FreeUnusableSuffix(files);
    std::vector<std::string> moved; // the original names, to undo
    for (const std::string& file : files) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0)
            continue; // not there: nothing to keep
        if (std::rename(file.c_str(), (file + suffix).c_str()) != 0) {
            const int error = errno;
            for (const std::string& back : moved)
                std::rename((back + suffix).c_str(), back.c_str());
            kept.clear();
            return error;
        }
        moved.push_back(file);
        kept.push_back(file + suffix);
    }
    return 0;
}

} // namespace platform
