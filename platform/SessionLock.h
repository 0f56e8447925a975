// An advisory lock held for the life of a session, so that two programs never work on the
// same file at once: flock on a lock file beside it, which the system releases however the
// program ends (kill -9 included). The lock file holds the holder's process id, so that a
// second program can say who has it. It is never removed: removing it would let a third
// program lock a new file while the second still waits on the old one.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

class SessionLock {
public:
    enum class Result { Held, InUse, Failed };

    SessionLock() = default;
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    // Takes the lock on lockPath without waiting. InUse when another program holds it
    // (with its process id in Holder() when the file says it); Failed with Error() set
    // when the lock file cannot be opened or locked. Only Held creates anything.
    Result Acquire(const std::string& lockPath);
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    // The other program's process id, 0 when unknown.
    pid_t Holder() const { return m_holder; }
    int Error() const { return m_error; }

private:
    int m_fd = -1;
    pid_t m_holder = 0;
    int m_error = 0;
};

} // namespace platform
