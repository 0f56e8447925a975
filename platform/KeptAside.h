// Files that cannot be used are kept beside themselves under a new name, never deleted and
// never written over: FILE.unusable, or FILE.unusable.2 and up when that name is taken by a
// file kept earlier. Files that belong together (a chip's state and its flash copy) move
// together and take the same number, so that they can be put back as a pair.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Appended to the name of a file that could not be used and was set aside.
inline constexpr const char* kUnusableSuffix = ".unusable";

// ".unusable", or ".unusable.N" with the smallest N from 2 up, such that no file (nor link)
// is at any of files + that suffix.
std::string FreeUnusableSuffix(const std::vector<std::string>& files);

// Renames each of files that exists to file + FreeUnusableSuffix(files); kept gets the new
// names of the files moved. All or nothing: when one rename fails, those already made are
// undone and its errno value is returned; 0 on success.
int KeepAside(const std::vector<std::string>& files, std::vector<std::string>& kept);

} // namespace platform
