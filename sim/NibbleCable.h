// The nibble cable between two PCs' parallel ports: D0-D4 of each end drive status lines
// ERROR, SELECT, PAPER OUT, ACK and BUSY (status bits 3 to 7) of the other end, bit for bit.
//
// Each end is driven by the thread that drives its port, so the two ends meet in two
// atomics: an end publishes its own data lines and reads the other end's. A poller that
// has seen nothing new for a while sleeps briefly until the other end changes its lines.
#pragma once

#include "sim/Connector.h"
#include "sim/ParallelPortHardware.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace sim {

class NibbleCable {
public:
    // One plug of the cable, to be attached to a port's connector.
    class End final : public ConnectorDevice {
    public:
        void OutputsChanged(const ConnectorOutputs& outputs) override;
        std::uint8_t StatusLines() override;
        // The cable's data pins lead only to the other end's inputs: nothing drives them.
        std::uint8_t DataLines() override { return 0xFF; }

        // The levels of D0-D4 this end's port puts on the cable.
        std::uint8_t DrivenLines() const { return m_mine.load(std::memory_order_acquire); }

    private:
        friend class NibbleCable;
        End(NibbleCable& cable, std::atomic<std::uint8_t>& mine,
            const std::atomic<std::uint8_t>& theirs)
            : m_cable(cable), m_mine(mine), m_theirs(theirs) {}

        NibbleCable& m_cable;
        std::atomic<std::uint8_t>& m_mine;
        const std::atomic<std::uint8_t>& m_theirs;
        // Polls that saw nothing new in a row; only the reading thread touches it.
        unsigned m_unchangedPolls = 0;
        std::uint8_t m_lastSeen = 0xFF;
    };

    NibbleCable() = default;
    NibbleCable(const NibbleCable&) = delete;
    NibbleCable& operator=(const NibbleCable&) = delete;

    End& EndA() { return m_endA; }
    End& EndB() { return m_endB; }

    // Plugs end A into one port and end B into the other. The cable must stay alive, or be
    // unplugged (Attach(nullptr)), while the ports are used.
    void Connect(ParallelPortHardware& a, ParallelPortHardware& b);

private:
    // Wakes a poller that sleeps in AwaitChange.
    void Changed();
    // Sleeps until `lines` differs from `seen`, or a short while has passed.
    void AwaitChange(const std::atomic<std::uint8_t>& lines, std::uint8_t seen);

    // Lines that nothing drives read high: an unplugged or tri-stated end shows 0x1F.
    std::atomic<std::uint8_t> m_linesA{0x1F};
    std::atomic<std::uint8_t> m_linesB{0x1F};
    End m_endA{*this, m_linesA, m_linesB};
    End m_endB{*this, m_linesB, m_linesA};
    std::atomic<int> m_sleepers{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Status lines (bits 3 to 7) that the data lines D0-D4 of the other end produce.
constexpr std::uint8_t NibbleStatusFromData(std::uint8_t data) {
    return static_cast<std::uint8_t>((data & 0x1F) << 3);
}

} // namespace sim
