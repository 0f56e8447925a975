// Progress on stderr, one phase at a time: a bar redrawn in place when stderr is a
// terminal ("Writing   [##########          ]  52%   3.1 s"), one line per phase when it is
// not (a log, a Makefile's output), nothing at all when quiet.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace cli {

class TerminalProgress {
public:
    enum class Mode { Bar, Lines, Quiet };

    TerminalProgress(std::FILE* out, Mode mode) : m_out(out), m_mode(mode) {}
    // The mode for stderr: Bar on a terminal, Lines otherwise, Quiet when asked.
    static Mode ModeFor(std::FILE* out, bool quiet);

    void Begin(const std::string& phase, std::size_t total);
    void Advance(std::size_t done);
    // The phase is over: the bar at its end, or left where it stopped when it failed.
    void End(bool completed = true);

    // The line as drawn: the phase, a 20-character bar, the percentage and the seconds, each
    // in its column whatever the phase.
    static std::string Line(const std::string& phase, std::size_t done, std::size_t total,
                            double seconds);

private:
    void Draw(bool force);
    double Seconds() const;

    std::FILE* m_out;
    Mode m_mode;
    std::string m_phase;
    std::size_t m_total = 0;
    std::size_t m_done = 0;
    std::uint64_t m_start = 0;
    std::uint64_t m_lastDraw = 0;
    int m_lastPercent = -1;
    bool m_active = false;
};

} // namespace cli
