#include "app/SimulationStart.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Modal.h"

#include <cstdio>
#include <string>

namespace {

// The session's messages end in a line end for stderr; a box shows them without it.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace

bool StartSimulation(SimulatedPcSession& session) {
    if (session.Refused() != SimulatedPcSession::Refusal::None) {
        std::fprintf(stderr, "%s\n", session.RefusalMessage().c_str());
        AfxMessageBox(nullptr, session.RefusalMessage(), MB_ICONSTOP);
        return false;
    }
    if (!session.Messages().empty()) {
        std::fputs(session.Messages().c_str(), stderr);
        AfxMessageBox(nullptr, WithoutLineEnd(session.Messages()), MB_ICONEXCLAMATION);
    }
    session.OnSaveFailure([](const std::string& reason) {
        std::fputs(reason.c_str(), stderr);
        AfxMessageBox(platform::ui::MainWindow(), WithoutLineEnd(reason), MB_ICONEXCLAMATION);
    });
    return true;
}
