// The nibble cable between two PCs' parallel ports: D0-D4 of each end drive status lines
// ERROR, SELECT, PAPER OUT, ACK and BUSY (status bits 3 to 7) of the other end, bit for bit.
//
// Each end is driven by the thread that drives its port, so the two ends meet only in two
// atomics: an end publishes its own data lines and reads the other end's.
#pragma once

#include "sim/Connector.h"
#include "sim/ParallelPortHardware.h"

#include <atomic>
#include <cstdint>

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
        End(std::atomic<std::uint8_t>& mine, const std::atomic<std::uint8_t>& theirs)
            : m_mine(mine), m_theirs(theirs) {}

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
    // Lines that nothing drives read high: an unplugged or tri-stated end shows 0x1F.
    std::atomic<std::uint8_t> m_linesA{0x1F};
    std::atomic<std::uint8_t> m_linesB{0x1F};
    End m_endA{m_linesA, m_linesB};
    End m_endB{m_linesB, m_linesA};
};

// Status lines (bits 3 to 7) that the data lines D0-D4 of the other end produce.
constexpr std::uint8_t NibbleStatusFromData(std::uint8_t data) {
    return static_cast<std::uint8_t>((data & 0x1F) << 3);
}

} // namespace sim
