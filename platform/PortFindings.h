// Why the kernel's parallel ports cannot be used: for each /dev/parportN the kernel reports,
// what opening and claiming it finds. The start-up report names these, port by port, when the
// port layer cannot start, so that a port held by the printer driver, a node closed to the
// user and a missing driver each get their own remedy.
#pragma once

#include "base/WinTypes.h"

#include <string>
#include <vector>

namespace platform {

enum class PortProblem {
    None,          // it opens and can be claimed
    HeldElsewhere, // another driver (lp) or program has the port
    NoPermission,  // the node is closed to this user
    NoPpdevDriver, // ppdev is not loaded: nothing answers behind the node
    NoNode,        // the kernel has the port, but /dev/parportN is missing
    NoPortBehind,  // the node opens, but no port is behind it any more
    Other,         // any other failure; error says which
};

struct PortFinding {
    int number = 0; // N of /dev/parportN
    PortProblem problem = PortProblem::None;
    DWORD error = 0;    // the claim's error code, for Other
    std::string holder; // the driver the kernel says has the port, when it names one
};

// Every port of the kernel's list (and every /dev/parportN that opens), in number order, with
// what a claim finds. Empty when the kernel reports no parallel port.
std::vector<PortFinding> ExamineKernelPorts();

} // namespace platform
