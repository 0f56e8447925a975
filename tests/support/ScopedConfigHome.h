// A private, empty $XDG_CONFIG_HOME for one test: the profile is read from and written to a
// fresh temporary folder, removed again (with the previous environment restored) at the end.
#pragma once

#include "tests/support/TemporaryFolder.h"

#include <optional>
#include <string>

namespace tarvik::test {

class ScopedConfigHome {
public:
    ScopedConfigHome();
    ~ScopedConfigHome();
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    const std::string& Dir() const { return m_dir; }
    // The program's profile file in this folder.
    std::string ProfilePath() const;
    bool ProfileExists() const;
    // The profile file's bytes; empty when it does not exist.
    std::string ReadProfile() const;
    void WriteProfile(const std::string& content) const;

private:
    TemporaryFolder m_folder;
    std::string m_dir;
    std::optional<std::string> m_previous;
};

} // namespace tarvik::test
