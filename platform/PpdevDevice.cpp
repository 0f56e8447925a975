#include "platform/PpdevDevice.h"

#include "platform/ErrorCodes.h"
#include "platform/KernelPorts.h"
#include "platform/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::mutex g_mutex;
std::vector<std::unique_ptr<PpdevClaim>> g_claims;

// What a failed open of the node means for the user.
DWORD OpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENXIO: // a node with no driver behind it (ppdev not loaded) or beyond the ports
    case ENODEV:
        return ERROR_FILE_NOT_FOUND;
    default:
        return Win32ErrorFromErrno(error); // EACCES and EPERM: ERROR_ACCESS_DENIED
    }
}

// What a failed exclusive claim means. ppdev answers ENXIO both when the node has no port
// behind it and when the port cannot be registered exclusively because another driver
// (lp, or another program's ppdev device) is registered on it; only the kernel's list of
// ports tells the two apart.
DWORD ClaimError(int error, int portNumber) {
    switch (error) {
    case ENXIO:
        return KernelPortExists(portNumber) ? ERROR_BUSY : ERROR_FILE_NOT_FOUND;
    case EBUSY:
    case EAGAIN:
        return ERROR_BUSY;
    default:
        return Win32ErrorFromErrno(error);
    }
}

const char* ErrnoName(int error) {
    const char* name = strerrorname_np(error);
    return name != nullptr ? name : "?";
}

} // namespace

HANDLE ClaimPpdevPort(int lptNumber) {
    if (lptNumber < 1 || lptNumber > kMaxKernelPorts) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const int portNumber = lptNumber - 1;
    char path[32];
    std::snprintf(path, sizeof path, "/dev/parport%d", portNumber);

    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        TRACE("ppdev: cannot open %s for LPT%d (%s)\n", path, lptNumber, ErrnoName(error));
        SetLastError(OpenError(error));
        return INVALID_HANDLE_VALUE;
    }
    // Exclusive registration first: without it PPCLAIM would wait for whoever holds the port.
    struct Step {
        unsigned long request;
        const char* name;
    };
    for (const Step step : {Step{PPEXCL, "PPEXCL"}, Step{PPCLAIM, "PPCLAIM"}}) {
        if (::ioctl(fd, step.request) != 0) {
            const int error = errno;
            const DWORD code = ClaimError(error, portNumber);
            TRACE("ppdev: %s on %s failed (%s)%s\n", step.name, path, ErrnoName(error),
                  code == ERROR_BUSY ? ", the port is held by another driver or program" : "");
            ::close(fd);
            SetLastError(code);
            return INVALID_HANDLE_VALUE;
        }
    }

    auto claim = std::make_unique<PpdevClaim>();
    claim->fd = fd;
    claim->portNumber = portNumber;
    if (const auto port = ReadKernelPort(portNumber)) {
        claim->base = port->base;
        claim->baseHigh = port->baseHigh;
    } else {
        TRACE("ppdev: the kernel does not say where parport%d is; its registers cannot be "
              "reached\n",
              portNumber);
    }
    std::lock_guard lock(g_mutex);
    g_claims.push_back(std::move(claim));
    return g_claims.back().get();
}

BOOL ReleasePpdevPort(HANDLE handle) {
    std::unique_ptr<PpdevClaim> claim;
    {
        std::lock_guard lock(g_mutex);
        const auto found = std::find_if(g_claims.begin(), g_claims.end(),
                                        [&](const auto& c) { return c.get() == handle; });
        if (found == g_claims.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        claim = std::move(*found);
        g_claims.erase(found);
    }
    // Closing the node would release the port as well; releasing first keeps the order
    // the kernel's documentation asks for.
    if (::ioctl(claim->fd, PPRELEASE) != 0)
        TRACE("ppdev: PPRELEASE on /dev/parport%d failed (%s)\n", claim->portNumber,
              ErrnoName(errno));
    if (::close(claim->fd) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

PpdevClaimsLock::PpdevClaimsLock() : m_lock(g_mutex) {}

PpdevClaimsLock::~PpdevClaimsLock() = default;

PpdevClaim* PpdevClaimsLock::FindRegister(std::uint16_t address, unsigned& registerOffset) {
    for (const auto& claim : g_claims) {
        if (claim->base != 0 && address >= claim->base &&
            static_cast<unsigned>(address - claim->base) < 3u) {
            registerOffset = static_cast<unsigned>(address - claim->base);
            return claim.get();
        }
    }
    return nullptr;
}

} // namespace platform
