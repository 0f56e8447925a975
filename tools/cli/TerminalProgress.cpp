#include "tools/cli/TerminalProgress.h"

#include "base/Clock.h"

#include <algorithm>

#include <unistd.h>

namespace cli {

namespace {

constexpr std::size_t kBarWidth = 20;
// The longest phase ("Verifying") and a space: the bars of all phases start in one column.
constexpr std::size_t kPhaseWidth = 10;
// A terminal bar is redrawn at most this often, unless its percentage changes.
constexpr std::uint64_t kRedrawMicroseconds = 100'000;

} // namespace

TerminalProgress::Mode TerminalProgress::ModeFor(std::FILE* out, bool quiet) {
    if (quiet)
        return Mode::Quiet;
    return ::isatty(::fileno(out)) ? Mode::Bar : Mode::Lines;
}

std::string TerminalProgress::Line(const std::string& phase, std::size_t done, std::size_t total,
                                   double seconds) {
    const std::size_t shown = total == 0 ? 1 : std::min(done, total);
    const std::size_t whole = total == 0 ? 1 : total;
    const std::size_t filled = shown * kBarWidth / whole;
    const int percent = static_cast<int>(shown * 100 / whole);
    std::string line = phase;
    line.append(phase.size() < kPhaseWidth ? kPhaseWidth - phase.size() : 1, ' ');
    line += "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "]";
    char tail[32];
    // The seconds right-aligned too, so that the lines of a run end in one column.
    std::snprintf(tail, sizeof tail, " %3d%% %5.1f s", percent, seconds);
    return line + tail;
}

double TerminalProgress::Seconds() const {
    return static_cast<double>(platform::CurrentClock().NowMicroseconds() - m_start) / 1e6;
}

void TerminalProgress::Begin(const std::string& phase, std::size_t total) {
    if (m_active)
        End(false);
    m_phase = phase;
    m_total = total;
    m_done = 0;
    m_start = platform::CurrentClock().NowMicroseconds();
    m_lastDraw = 0;
    m_lastPercent = -1;
    m_active = true;
    Draw(true);
}

void TerminalProgress::Advance(std::size_t done) {
    m_done = done;
    Draw(false);
}

void TerminalProgress::Draw(bool force) {
    if (m_mode != Mode::Bar)
        return;
    const std::uint64_t now = platform::CurrentClock().NowMicroseconds();
    const int percent = m_total == 0 ? 100 : static_cast<int>(m_done * 100 / m_total);
    if (!force && percent == m_lastPercent && now - m_lastDraw < kRedrawMicroseconds)
        return;
    m_lastPercent = percent;
    m_lastDraw = now;
    std::fprintf(m_out, "\r%s", Line(m_phase, m_done, m_total, Seconds()).c_str());
    std::fflush(m_out);
}

void TerminalProgress::End(bool completed) {
    if (!m_active)
        return;
    m_active = false;
    if (completed)
        m_done = m_total;
    const std::string line = Line(m_phase, m_done, m_total, Seconds());
    if (m_mode == Mode::Bar)
        std::fprintf(m_out, "\r%s\n", line.c_str());
    else if (m_mode == Mode::Lines)
        std::fprintf(m_out, "%s\n", line.c_str());
    std::fflush(m_out);
}

} // namespace cli
