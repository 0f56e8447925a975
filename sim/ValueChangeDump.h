// A Value Change Dump (IEEE 1364 VCD) of one-bit signals, for a logic-analyser viewer such as
// GTKWave or PulseView. Signals are declared first; the header is written with the first
// change, so every probe has declared its lines by then. Times are microseconds of the
// simulated PC's clock, and the dump's timescale is a microsecond, the clock's resolution:
// a finer one would only make a viewer or decoder sample a thousand times for each tick.
//
// Safe to call from several threads: the two ends of a cable are driven by two.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// Where a dump's text goes: a file, a pipe, a device.
class DumpOutput {
public:
    virtual ~DumpOutput() = default;
    // Writes all of text; false when it could not, with the reason in Error().
    virtual bool Write(std::string_view text) = 0;
    // Ends the output; false when that or an earlier write failed.
    virtual bool Close() = 0;
    virtual std::string Error() const = 0;
};

class ValueChangeDump {
public:
    ValueChangeDump() = default;
    ~ValueChangeDump();
    ValueChangeDump(const ValueChangeDump&) = delete;
    ValueChangeDump& operator=(const ValueChangeDump&) = delete;

    // Creates (or replaces) a plain file; false with the system's reason in Error().
    bool Open(const std::string& path);
    // Writes into output from now on.
    void Open(std::unique_ptr<DumpOutput> output);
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
    // previous ones (a clock that ticks slower than the port is driven) are placed one
    // microsecond later, so that their order survives.
    void Record(std::uint64_t microseconds, const std::vector<Level>& levels);

    // Writes the closing time stamp and closes the output; false when a write failed.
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
    void Flush();

    std::mutex m_mutex;
    std::unique_ptr<DumpOutput> m_output;
    std::string m_buffer; // text not yet handed to the output
    std::string m_error;
    std::vector<Signal> m_signals;
    std::vector<std::string> m_comments;
    bool m_headerWritten = false;
    std::uint64_t m_origin = 0;
    std::uint64_t m_lastStamp = 0;
    bool m_anyStamp = false;
};

} // namespace sim
