#include "tests/support/OrdinaryUser.h"

#include <filesystem>

#include <sys/prctl.h>
#include <unistd.h>

namespace tarvik::test {

namespace {

constexpr uid_t kOrdinaryId = 65534;

void HandOver(const std::string& folder, uid_t id) {
    std::error_code error;
    ::lchown(folder.c_str(), id, id);
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        ::lchown(it->path().c_str(), id, id);
}

} // namespace

OrdinaryUser::OrdinaryUser(const std::string& folder) {
    if (::geteuid() != 0) {
        m_active = true;
        return;
    }
    HandOver(folder, kOrdinaryId);
    if (::setegid(kOrdinaryId) != 0)
        return;
    if (::seteuid(kOrdinaryId) != 0) {
        ::setegid(0);
        return;
    }
    // A change of user makes /proc/self root's; the program reads its own name there.
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
    m_switched = true;
    m_active = true;
}

OrdinaryUser::~OrdinaryUser() {
    if (!m_switched)
        return;
    ::seteuid(0);
    ::setegid(0);
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

} // namespace tarvik::test
