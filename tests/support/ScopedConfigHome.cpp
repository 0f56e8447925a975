#include "tests/support/ScopedConfigHome.h"

#include "platform/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tarvik::test {

ScopedConfigHome::ScopedConfigHome() : m_folder("tarvik-config"), m_dir(m_folder.Path().string()) {
    if (const char* old = std::getenv("XDG_CONFIG_HOME"))
        m_previous = old;
    ::setenv("XDG_CONFIG_HOME", m_dir.c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome() {
    if (m_previous)
        ::setenv("XDG_CONFIG_HOME", m_previous->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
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

} // namespace tarvik::test
