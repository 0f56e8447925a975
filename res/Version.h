// The version resource: file and product version 1.0.0.1 and the texts that go with it.
#pragma once

namespace res {

struct VersionInfo {
    unsigned fileVersion[4];
    unsigned productVersion[4];
    const char* fileVersionText;
    const char* productVersionText;
    const char* fileDescription;
    const char* internalName;
    const char* originalFilename;
    const char* productName;
};

inline constexpr VersionInfo kVersion{
    {1, 0, 0, 1}, {1, 0, 0, 1}, "1, 0, 0, 1",         "1, 0, 0, 1", "tarvik MFC Application",
    "tarvik",     "tarvik.EXE", "tarvik Application",
};

} // namespace res
