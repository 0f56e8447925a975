#include "tools/cli/PhaseFrontEnd.h"

namespace cli {

namespace {

constexpr char kOk[] = " Ok";

} // namespace

void PhaseFrontEnd::SetCaption(const std::string& text) {
    if (text.size() > sizeof kOk - 1 &&
        text.compare(text.size() - (sizeof kOk - 1), sizeof kOk - 1, kOk) == 0) {
        m_progress.End();
        return;
    }
    m_phase = text;
}

void PhaseFrontEnd::SetRange(int, int nUpper) {
    m_done = 0;
    m_progress.Begin(m_phase, static_cast<std::size_t>(nUpper < 0 ? 0 : nUpper));
}

void PhaseFrontEnd::StepIt() {
    m_progress.Advance(++m_done);
}

void PhaseFrontEnd::Show(const isp::Message& message) {
    m_progress.End(false);
    if (!m_message)
        m_message = message;
}

std::optional<isp::Message> PhaseFrontEnd::TakeMessage() {
    std::optional<isp::Message> message = m_message;
    m_message.reset();
    return message;
}

} // namespace cli
