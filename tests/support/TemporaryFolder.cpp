#include "tests/support/TemporaryFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace tarvik::test {

TemporaryFolder::TemporaryFolder(const std::string& prefix, const std::string& parent) {
    const std::filesystem::path base =
        parent.empty() ? std::filesystem::temp_directory_path() : std::filesystem::path(parent);
    const std::string pattern = (base / (prefix + "-XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder under " + base.string());
    m_path = buffer.data();
}

TemporaryFolder::~TemporaryFolder() {
    RemoveTree(m_path.string());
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
