#include "platform/Trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {

namespace {

std::mutex g_sinkMutex;
TraceSink g_sink;

void DefaultSink(const std::string& text) {
    static const bool enabled = std::getenv("TARVIK_TRACE") != nullptr;
    if (enabled)
        std::fputs(text.c_str(), stderr);
}

} // namespace

TraceSink SetTraceSink(TraceSink sink) {
    std::lock_guard lock(g_sinkMutex);
    TraceSink previous = std::move(g_sink);
    g_sink = std::move(sink);
    return previous;
}

void Trace(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    std::string text(buffer);
    // A line longer than the buffer is cut, but it still ends as a line, so the next one
    // does not run on behind it.
    if (wanted >= static_cast<int>(sizeof buffer) && !text.empty())
        text.back() = '\n';
    std::lock_guard lock(g_sinkMutex);
    if (g_sink)
        g_sink(text);
    else
        DefaultSink(text);
}

struct TraceCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

TraceCapture::TraceCapture() : m_state(new State) {
    State* state = m_state;
    m_previous = SetTraceSink([state](const std::string& text) {
        std::lock_guard lock(state->mutex);
        state->lines.push_back(text);
    });
}

TraceCapture::~TraceCapture() {
    SetTraceSink(std::move(m_previous));
    delete m_state;
}

std::vector<std::string> TraceCapture::Lines() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lines;
}

bool TraceCapture::Contains(const std::string& line) const {
    std::lock_guard lock(m_state->mutex);
    return std::find(m_state->lines.begin(), m_state->lines.end(), line) != m_state->lines.end();
}

void TraceCapture::Clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->lines.clear();
}

} // namespace platform
