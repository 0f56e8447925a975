#include "platform/PortFindingText.h"

#include "platform/ErrorCodes.h"

namespace platform {

std::string PortFindingText(const PortFinding& finding) {
    const std::string node = "/dev/parport" + std::to_string(finding.number);
    switch (finding.problem) {
    case PortProblem::None:
        return node + ": free; it can be opened and claimed.";
    case PortProblem::HeldElsewhere:
        if (finding.holder == "lp")
            return node + ": held by lp, the printer driver. Unload it with "
                          "\"sudo modprobe -r lp\" (blacklist lp to keep it from coming back).";
        if (!finding.holder.empty())
            return node + ": held by " + finding.holder +
                   ". Unload that driver or close the program that uses the port.";
        return node + ": held by another driver or program. If it is lp, the printer driver, "
                      "unload it with \"sudo modprobe -r lp\"; otherwise close the program "
                      "that uses the port.";
    case PortProblem::NoPermission:
        return node + ": no permission. Join the group lp (\"sudo usermod -aG lp $USER\") and "
                      "log in again.";
    case PortProblem::NoPpdevDriver:
        return node + ": the ppdev driver is not loaded. Load it with \"sudo modprobe ppdev\".";
    case PortProblem::NoNode:
        return node + ": no such node, although the kernel has the port. Loading ppdev "
                      "(\"sudo modprobe ppdev\") makes it.";
    case PortProblem::NoPortBehind:
        return node + ": the node has no port behind it. Load the port's driver with "
                      "\"sudo modprobe parport_pc\".";
    case PortProblem::Other:
        break;
    }
    return node + ": " +
           SystemErrorText(finding.error).value_or("error " + std::to_string(finding.error) + ".");
}

} // namespace platform
