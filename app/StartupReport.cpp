#include "app/StartupReport.h"

std::string StartupReport(const std::string& reason,
                          const std::vector<platform::PortFinding>& findings) {
    std::string text = reason + "\n\n";
    if (findings.empty()) {
        text += platform::kNoKernelPortText;
    } else {
        text += "The parallel ports the kernel reports:";
        for (const platform::PortFinding& finding : findings)
            text += "\n" + PortFindingText(finding);
    }
    return text + "\n\n" + kStartupHint;
}
