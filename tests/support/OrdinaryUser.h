// Runs part of a test as an ordinary user, so that permission bits apply to it. A process
// run by root takes the user and group id 65534 for the scope (the folder given is handed to
// that user first) and becomes root again at its end; any other user is already ordinary.
#pragma once

#include <string>

namespace tarvik::test {

class OrdinaryUser {
public:
    explicit OrdinaryUser(const std::string& folder);
    ~OrdinaryUser();
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    // False when root could not give up its rights; the test should skip.
    bool Active() const { return m_active; }

private:
    bool m_switched = false;
    bool m_active = false;
};

} // namespace tarvik::test
