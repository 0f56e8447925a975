#include "platform/PortFindings.h"

#include "platform/ErrorCodes.h"
#include "platform/KernelPorts.h"
#include "platform/PpdevDevice.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

// The name in /proc/sys/dev/parport/parportN/devices/active: the device that has the port
// now, "none" when nobody has.
std::string ActiveDevice(int number) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/sys/dev/parport/parport%d/devices/active", number);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[64] = {};
    const ssize_t got = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (got <= 0)
        return {};
    std::string name(text, static_cast<std::size_t>(got));
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    return name == "none" ? std::string() : name;
}

// What opening the node finds; nothing when it opens.
std::optional<PortProblem> NodeProblem(int number, bool& exists, int& error) {
    char path[32];
    std::snprintf(path, sizeof path, "/dev/parport%d", number);
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    error = fd >= 0 ? 0 : errno;
    exists = fd >= 0 || error != ENOENT;
    if (fd >= 0) {
        ::close(fd);
        return std::nullopt;
    }
    switch (error) {
    case ENOENT:
        return PortProblem::NoNode;
    case EACCES:
    case EPERM:
        return PortProblem::NoPermission;
    case ENXIO:
    case ENODEV:
        return PortProblem::NoPpdevDriver;
    default:
        return PortProblem::Other;
    }
}

} // namespace

std::vector<PortFinding> ExamineKernelPorts() {
    std::vector<PortFinding> findings;
    const bool ppdev = KernelHasPpdev();
    for (int number = 0; number < kMaxKernelPorts; ++number) {
        const bool reported = KernelPortExists(number);
        bool nodeExists = false;
        int openError = 0;
        const std::optional<PortProblem> node = NodeProblem(number, nodeExists, openError);
        if (!reported && !nodeExists)
            continue;
        PortFinding finding;
        finding.number = number;
        if (node) {
            finding.problem = *node;
            if (*node == PortProblem::NoNode && !ppdev)
                finding.problem = PortProblem::NoPpdevDriver; // ppdev makes the nodes
            if (*node == PortProblem::Other)
                finding.error = Win32ErrorFromErrno(openError);
            findings.push_back(finding);
            continue;
        }
        const HANDLE claim = ClaimPpdevPort(number + 1);
        if (claim != INVALID_HANDLE_VALUE) {
            ReleasePpdevPort(claim);
            findings.push_back(finding);
            continue;
        }
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_BUSY:
            finding.problem = PortProblem::HeldElsewhere;
            finding.holder = ActiveDevice(number);
            break;
        case ERROR_ACCESS_DENIED:
            finding.problem = PortProblem::NoPermission;
            break;
        case ERROR_FILE_NOT_FOUND:
            finding.problem = PortProblem::NoPortBehind;
            break;
        default:
            finding.problem = PortProblem::Other;
            finding.error = error;
            break;
        }
        findings.push_back(finding);
    }
    return findings;
}

} // namespace platform
