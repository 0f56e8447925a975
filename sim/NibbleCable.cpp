#include "sim/NibbleCable.h"

#include <thread>

namespace sim {

namespace {
// A port polled on a PC takes about a microsecond per access; the simulated one answers in
// nanoseconds. When a poller keeps seeing the same lines it gives up its processor now and
// then, so that the thread driving the other end gets to run even when the two threads
// share one processor.
constexpr unsigned kPollsBeforeYield = 64;
} // namespace

void NibbleCable::End::OutputsChanged(const ConnectorOutputs& outputs) {
    const std::uint8_t lines = outputs.dataDriven ? outputs.data : 0xFF;
    m_mine.store(static_cast<std::uint8_t>(lines & 0x1F), std::memory_order_release);
}

std::uint8_t NibbleCable::End::StatusLines() {
    const std::uint8_t theirs = m_theirs.load(std::memory_order_acquire);
    if (theirs != m_lastSeen) {
        m_lastSeen = theirs;
        m_unchangedPolls = 0;
    } else if (++m_unchangedPolls >= kPollsBeforeYield) {
        m_unchangedPolls = 0;
        std::this_thread::yield();
    }
    return NibbleStatusFromData(theirs);
}

void NibbleCable::Connect(ParallelPortHardware& a, ParallelPortHardware& b) {
    a.Attach(&m_endA);
    b.Attach(&m_endB);
}

} // namespace sim
