#include "tests/support/OrdinaryUser.h"

#include <cstdlib>
#include <filesystem>

#include <sys/prctl.h>
#include <unistd.h>

namespace tarvik::test {

namespace {

constexpr uid_t kOrdinaryId = 65534;

// Gives the folder and everything in it to id; false when any of it stays someone else's.
bool HandOver(const std::string& folder, uid_t id) {
    std::error_code error;
    bool all = ::lchown(folder.c_str(), id, id) == 0;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        all = ::lchown(it->path().c_str(), id, id) == 0 && all;
    return all && !error;
}

// Going back to root must not fail: the rest of the test program would run as nobody.
void BecomeRootAgain() {
    if (::seteuid(0) != 0 || ::setegid(0) != 0)
        std::abort();
}

} // namespace

OrdinaryUser::OrdinaryUser(const std::string& folder) {
    if (::geteuid() != 0) {
        m_active = true;
        return;
    }
    if (!HandOver(folder, kOrdinaryId) || ::setegid(kOrdinaryId) != 0)
        return;
    if (::seteuid(kOrdinaryId) != 0) {
        BecomeRootAgain();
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
    BecomeRootAgain();
    ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

} // namespace tarvik::test
