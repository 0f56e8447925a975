// A Value Change Dump (IEEE 1364 VCD) of one-bit signals, for a logic-analyser viewer such as
// GTKWave or PulseView. Signals are declared first; the header is written with the first
// change, so every probe has declared its lines by then. Times are microseconds of the
// simulated PC's clock, written with a nanosecond timescale.
//
// Safe to call from several threads: the two ends of a cable are driven by two.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class ValueChangeDump {
public:
    ValueChangeDump() = default;
    ~ValueChangeDump();
    ValueChangeDump(const ValueChangeDump&) = delete;
    ValueChangeDump& operator=(const ValueChangeDump&) = delete;

    // Creates (or replaces) the file; false with the system's reason in Error().
    bool Open(const std::string& path);
    const std::string& Error() const { return m_error; }

    // A line of text for the header, before the signals (a $comment).
    void Comment(const std::string& text);

    // A signal named `name` inside the scope `scope`; returns its index for Change().
    std::size_t Declare(const std::string& scope, const std::string& name);

    struct Level {
        std::size_t signal;
        bool high;
    };
    // The levels of some signals at `microseconds`; only those that differ from the last
    // written level are written. Changes that arrive within the same microsecond as the
    // previous ones (a real clock that ticks slower than the port is driven) are placed one
    // nanosecond apart, so that their order survives.
    void Record(std::uint64_t microseconds, const std::vector<Level>& levels);

    // Writes the closing time stamp and closes the file; false when a write failed.
    bool Close(std::uint64_t microseconds);

private:
    struct Signal {
        std::string scope;
        std::string name;
        std::string code;
        int level = -1; // -1 until the first level is known
    };
    void WriteHeader();
    std::uint64_t Stamp(std::uint64_t microseconds);

    std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    std::string m_error;
    std::vector<Signal> m_signals;
    std::vector<std::string> m_comments;
    bool m_headerWritten = false;
    std::uint64_t m_origin = 0;
    std::uint64_t m_lastStamp = 0;
    bool m_anyStamp = false;
};

} // namespace sim
