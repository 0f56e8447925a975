// Exclusive claims of the kernel's parallel ports through ppdev. "LPTn" is /dev/parport(n-1):
// opened, registered exclusively (PPEXCL) and claimed (PPCLAIM), so that a claim either
// succeeds at once or fails; it never waits for another driver to let go of the port.
//
// The claims also tell the driver back end which I/O addresses it serves: each one carries
// the base addresses the kernel reports for its port, and the control bits that ppdev keeps
// but does not report back.
#pragma once

#include "base/WinTypes.h"

#include <cstdint>
#include <mutex>

namespace platform {

// Claims LPTn. INVALID_HANDLE_VALUE with the last error set when it fails:
//   ERROR_FILE_NOT_FOUND  no node /dev/parport(n-1), no port behind the node, or no driver
//   ERROR_ACCESS_DENIED   the node is closed to this user (not in the node's group)
//   ERROR_BUSY            the port exists but another driver (lp) or program holds it
// Any other failure keeps its errno through Win32ErrorFromErrno.
HANDLE ClaimPpdevPort(int lptNumber);
// Releases a claim (PPRELEASE, close). FALSE with the last error set when the handle is not
// a claim or the node did not close; the claim is gone all the same.
BOOL ReleasePpdevPort(HANDLE claim);

// One claimed port as the driver back end sees it.
struct PpdevClaim {
    int fd = -1;
    int portNumber = 0;     // N of /dev/parportN
    std::uint16_t base = 0; // 0 when the kernel did not say where the port is
    std::uint16_t baseHigh = 0;
    // Control bits 4 to 7 as last written; ppdev reports only the four line bits. After a
    // fresh claim the kernel has put the port in forward direction with interrupts off.
    std::uint8_t upperControl = 0x00;
    bool reportedFailure = false; // one trace line per claim when an ioctl fails
};

// Holds the claims still for as long as it lives, so that the driver back end can use one
// without it being released underneath.
class PpdevClaimsLock {
public:
    PpdevClaimsLock();
    ~PpdevClaimsLock();
    PpdevClaimsLock(const PpdevClaimsLock&) = delete;
    PpdevClaimsLock& operator=(const PpdevClaimsLock&) = delete;

    // The claim whose data, status or control register sits at address; nullptr for none.
    // registerOffset receives 0, 1 or 2.
    PpdevClaim* FindRegister(std::uint16_t address, unsigned& registerOffset);

private:
    std::unique_lock<std::mutex> m_lock;
};

} // namespace platform
