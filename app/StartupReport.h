// What the user reads when the port layer cannot start: the failure's own text first, then
// for each parallel port the kernel reports what keeps it from being used and what to do
// about it, then how to run Tarvik without a port.
#pragma once

#include "platform/PortFindingText.h"
#include "platform/PortFindings.h"

#include <string>
#include <vector>

inline constexpr const char* kStartupHint =
    "To try Tarvik without a port, run tarvik --simulate: it then works on a simulated PC.";

using platform::PortFindingText;

// reason, a blank line, the ports (or that there are none), a blank line, the hint.
std::string StartupReport(const std::string& reason,
                          const std::vector<platform::PortFinding>& findings);
