#include "sim/SocketSchedule.h"

namespace sim {

bool SocketSchedule::ChipInAt(std::uint64_t elapsedMs) const {
    if (m_spans.empty())
        return true;
    std::uint64_t end = 0;
    for (const Span& span : m_spans) {
        end += span.ms;
        if (elapsedMs < end)
            return span.chipIn;
    }
    return m_spans.back().chipIn;
}

} // namespace sim
