// A fresh folder for one test (or one benchmark, one fuzz run): made with a unique name
// under the system's temporary folder (or under the parent given), removed with everything
// in it when the object goes away.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::test {

class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "tarvik", const std::string& parent = {});
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Removes a folder and everything in it (folders a test made unwritable included); nothing
// when it does not exist.
void RemoveTree(const std::string& path);

} // namespace tarvik::test
