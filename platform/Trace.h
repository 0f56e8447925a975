// The diagnostic trace: one printf-style line at a time, to stderr when TARVIK_TRACE is set,
// nowhere otherwise; tests capture the lines and compare them whole.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

using TraceSink = std::function<void(const std::string& text)>;

// Replaces the sink for the whole process and returns the previous one; an empty sink
// restores the default.
TraceSink SetTraceSink(TraceSink sink);

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Collects every trace text written while it lives (from any thread).
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> Lines() const;
    bool Contains(const std::string& line) const;
    void Clear();

private:
    struct State;
    State* m_state;
    TraceSink m_previous;
};

} // namespace platform

#define TRACE(...) ::platform::Trace(__VA_ARGS__)
