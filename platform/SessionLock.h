// An advisory lock held for the life of a session, so that two programs never work on the
// same file at once: flock on a lock file of the program's own beside it, which the system
// releases however the program ends (kill -9 included).
//
// The lock file has a name no other program uses (LockPathFor: ".NAME.tarvik-lock") and
// holds a mark and the holder's process id, so that a second program can say who has it.
// A file that is there already is only used when it is ours: a regular file with no other
// name (no hard link), owned by us, empty or holding the mark. Anything else at that place
// (a link, a folder, someone's file) is left exactly as it is and the lock is not had. The
// lock file is never removed: removing it would let a third program lock a new file while
// the second still waits on the old one.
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

    // The lock file of the file at path, in the same folder.
    static std::string LockPathFor(const std::string& path);

    // Takes the lock on lockPath without waiting. InUse when another program holds it
    // (with its process id in Holder() when the file says it); Failed with Problem() set
    // when the place cannot hold our lock. Only Held creates anything.
    Result Acquire(const std::string& lockPath);
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    // The other program's process id, 0 when unknown.
    pid_t Holder() const { return m_holder; }
    // Why the lock was not had, for the user ("Read-only file system", "it is a symbolic
    // link", ...); empty after Held and InUse.
    const std::string& Problem() const { return m_problem; }
    // The lock failed only because this user may not make or open a file there (a
    // read-only disk, a folder or a lock file of another user's, a folder that does not
    // exist yet), with nothing planted in the way. A program that only reads can go on
    // without it: whatever another program saves meanwhile replaces the file whole, so it
    // reads the old state or the new one.
    bool NotPermittedHere() const { return m_notPermittedHere; }

private:
    Result Fail(std::string problem, bool notPermittedHere = false);

    int m_fd = -1;
    pid_t m_holder = 0;
    std::string m_problem;
    bool m_notPermittedHere = false;
};

} // namespace platform
