// What the engine's phases show, as tarvik-cli shows it: each phase's caption and steps as
// one bar of the terminal progress, and the message of a check that failed kept for the
// command to turn into its own words and exit status.
#pragma once

#include "isp/Messages.h"
#include "isp/Progress.h"
#include "tools/cli/TerminalProgress.h"

#include <optional>
#include <string>

namespace cli {

class PhaseFrontEnd final : public isp::Progress, public isp::Messages {
public:
    explicit PhaseFrontEnd(TerminalProgress& progress) : m_progress(progress) {}

    // A caption begins a phase (drawn once its range is known); the same caption with
    // " Ok" ends it.
    void SetCaption(const std::string& text) override;
    void SetRange(int nLower, int nUpper) override;
    void SetStep(int) override {}
    void SetPos(int) override {}
    void StepIt() override;
    // Leaves the bar where the phase stopped.
    void Show(const isp::Message& message) override;

    // The message of the phase that failed; taken once.
    std::optional<isp::Message> TakeMessage();

private:
    TerminalProgress& m_progress;
    std::string m_phase;
    std::size_t m_done = 0;
    std::optional<isp::Message> m_message;
};

} // namespace cli
