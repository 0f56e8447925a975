#include "sim/NibbleCable.h"

#include <chrono>

namespace sim {

namespace {
// A port polled on a PC takes about a microsecond per access; the simulated one answers in
// nanoseconds. A poller that keeps seeing the same lines sleeps until the other end moves
// (or a short while has passed), so that the thread driving the other end gets to run even
// when the two threads share one processor. It sleeps rather than yields: on a machine busy
// with other programs a yield hands the processor to one of them for a whole time slice,
// and each handshake of a transfer then waits for the scheduler (a transfer a hundred
// times slower), while a sleeper is woken the moment the other end changes its lines.
constexpr unsigned kPollsBeforeSleep = 256;
// Short enough that a poller waiting for an answer that never comes still sees its clock
// run on (a time-out counts the time, not the polls).
constexpr std::chrono::microseconds kLongestSleep{50};
} // namespace

void NibbleCable::End::OutputsChanged(const ConnectorOutputs& outputs) {
    const std::uint8_t lines = outputs.dataDriven ? outputs.data : 0xFF;
    const auto mine = static_cast<std::uint8_t>(lines & 0x1F);
    if (m_mine.exchange(mine) != mine)
        m_cable.Changed();
}

std::uint8_t NibbleCable::End::StatusLines() {
    const std::uint8_t theirs = m_theirs.load(std::memory_order_acquire);
    if (theirs != m_lastSeen) {
        m_lastSeen = theirs;
        m_unchangedPolls = 0;
    } else if (++m_unchangedPolls >= kPollsBeforeSleep) {
        m_unchangedPolls = 0;
        m_cable.AwaitChange(m_theirs, theirs);
    }
    return NibbleStatusFromData(theirs);
}

void NibbleCable::Changed() {
    if (m_sleepers.load() == 0)
        return;
    // The lines were stored before the count of sleepers was read, and a sleeper counts
    // itself before it looks at the lines (both in one total order), so a sleeper is either
    // seen here or sees the change itself. Taking the mutex keeps the wake-up from falling
    // between its look and its sleep.
    { const std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}

void NibbleCable::AwaitChange(const std::atomic<std::uint8_t>& lines, std::uint8_t seen) {
    std::unique_lock lock(m_mutex);
    m_sleepers.fetch_add(1);
    m_changed.wait_for(lock, kLongestSleep, [&] { return lines.load() != seen; });
    m_sleepers.fetch_sub(1);
}

void NibbleCable::Connect(ParallelPortHardware& a, ParallelPortHardware& b) {
    a.Attach(&m_endA);
    b.Attach(&m_endB);
}

} // namespace sim
