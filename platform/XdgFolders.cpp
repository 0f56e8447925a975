#include "platform/XdgFolders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace platform {

std::string XdgFolder(const char* variable, const char* defaultUnderHome) {
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    std::string homeDir = home != nullptr && home[0] != '\0' ? home : "";
    if (homeDir.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            homeDir = pw->pw_dir;
    }
    if (homeDir.empty())
        homeDir = "/tmp";
    return homeDir + "/" + defaultUnderHome;
}

} // namespace platform
