#include "tests/support/ScopedConfigHome.h"

#include "platform/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tarvik::test {

ScopedConfigHome::ScopedConfigHome() {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        m_previous = old;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvik-config-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_dir = buffer.data();
    ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome() {
    if (m_previous)
        ::setenv("XDG_CONFIG_HOME", m_previous->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    RemoveTree(m_dir);
}

std::string ScopedConfigHome::ProfilePath() const {
    return m_dir + "/" + platform::ExecutableBaseName() + ".INI";
}

bool ScopedConfigHome::ProfileExists() const {
    return std::filesystem::exists(ProfilePath());
}

std::string ScopedConfigHome::ReadProfile() const {
    std::ifstream in(ProfilePath(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ScopedConfigHome::WriteProfile(const std::string& content) const {
    std::ofstream out(ProfilePath(), std::ios::binary | std::ios::trunc);
    out << content;
}

void RemoveTree(const std::string& path) {
    std::error_code error;
    // Folders a test made unwritable must become writable again to be emptied.
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_directory(error))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, error);
    }
    std::filesystem::remove_all(path, error);
}

} // namespace tarvik::test
