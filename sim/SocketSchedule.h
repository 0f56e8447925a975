// A socket that is filled and emptied over time, as an operator at a jig does: a list of
// spans, each the socket's state (a chip in it or none) and how long it stays so, in
// milliseconds of the process clock, counted from the moment the schedule starts. After
// the last span the socket stays as that span left it.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

class SocketSchedule {
public:
    struct Span {
        bool chipIn = true;
        std::uint32_t ms = 0;
    };

    SocketSchedule() = default;
    explicit SocketSchedule(std::vector<Span> spans) : m_spans(std::move(spans)) {}

    bool Empty() const { return m_spans.empty(); }
    const std::vector<Span>& Spans() const { return m_spans; }
    // Whether a chip sits in the socket `elapsedMs` after the start.
    bool ChipInAt(std::uint64_t elapsedMs) const;

private:
    std::vector<Span> m_spans;
};

} // namespace sim
