// What the user reads about each kernel finding of a parallel port: the node, what keeps it
// from use and the command that mends it. The window's start-up box and tarvik-cli say these
// same texts, so a port held by lp reads the same in both.
#pragma once

#include "platform/PortFindings.h"

#include <string>

namespace platform {

// One line for one port, "/dev/parport0: held by lp, the printer driver. ...".
std::string PortFindingText(const PortFinding& finding);

// When the kernel reports no parallel port at all.
inline constexpr const char* kNoKernelPortText =
    "The kernel reports no parallel port: this PC has none, or the port's driver is not loaded "
    "(\"sudo modprobe parport_pc\").";

} // namespace platform
