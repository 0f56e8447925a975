// The far end of a nibble cable played from a script, for tests that need the other PC to
// answer the handshake late, stop half-way or never answer at all.
//
// It plugs into one simulated port's connector in place of the cable: its data lines D0-D4
// appear on the port's status bits 3 to 7, and the port's D0-D4 are its inputs (D3 is the
// handshake it watches). The script runs as a program on the other PC would, polling
// without delay: each step waits for its condition, and the whole script advances whenever
// the port is read or written, in the time of the installed clock. One thread drives it.
#pragma once

#include "sim/Connector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

// Pauses, in microseconds, before each of the four line changes of one byte.
struct PeerByteDelays {
    std::uint64_t beforeFirst = 0;
    std::uint64_t beforeSecond = 0;
    std::uint64_t beforeThird = 0;
    std::uint64_t beforeFourth = 0;
};

class ScriptedPeer final : public ConnectorDevice {
public:
    using ByteDelays = PeerByteDelays;

    // One change of the port's data lines: when it happened and the levels D0-D7.
    struct DataChange {
        std::uint64_t atMicroseconds;
        std::uint8_t lines;
    };

    // The peer's own data lines D0-D4 before the script starts (0x00: its handshake low).
    explicit ScriptedPeer(std::uint8_t initialLines = 0x00);

    // Script steps, run in order once each.
    ScriptedPeer& Drive(std::uint8_t lines);
    ScriptedPeer& Pause(std::uint64_t microseconds);
    // Waits until the port's D3 (the handshake towards us) has the given level.
    ScriptedPeer& AwaitHandshake(bool high);
    // Keeps the port's D0-D4 as they are at this step.
    ScriptedPeer& Capture();

    // Sets the idle level (D3 high) after a pause, the other side's transfer set-up, and
    // holds it for a moment before the script goes on, as the other PC's program would
    // while it turns from its set-up to its first byte.
    static constexpr std::uint64_t kSetUpHoldMicroseconds = 100;
    ScriptedPeer& AnswerSetUp(std::uint64_t afterMicroseconds = 0);
    // Takes count bytes from the port in nibble mode, the peer being the receiver.
    ScriptedPeer& ReceiveBytes(std::size_t count, ByteDelays delays = {});
    // Sends bytes to the port in nibble mode, the peer being the sender.
    ScriptedPeer& SendBytes(const std::vector<std::uint8_t>& bytes, ByteDelays delays = {});

    // Every change of the port's data lines seen so far.
    const std::vector<DataChange>& DataChanges() const { return m_changes; }
    std::vector<std::uint8_t> DataLineValues() const;
    // D0-D4 of the port at each Capture step.
    const std::vector<std::uint8_t>& Captured() const { return m_captured; }
    // The bytes the captures spell, two captures (low, high nibble) per byte.
    std::vector<std::uint8_t> ReceivedBytes() const;
    // All steps done.
    bool Finished() const { return m_next == m_steps.size(); }
    std::uint8_t Lines() const { return m_lines; }

    void OutputsChanged(const ConnectorOutputs& outputs) override;
    std::uint8_t StatusLines() override;

private:
    enum class Kind { Drive, Pause, Await, Capture };
    struct Step {
        Kind kind;
        std::uint8_t lines;
        std::uint64_t microseconds;
    };

    void Advance();

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_started = false;
    std::uint64_t m_stepStart = 0;   // when the previous step completed
    std::uint8_t m_lines;            // our D0-D4
    std::uint8_t m_portLines = 0x1F; // the port's D0-D4
    std::uint64_t m_portLinesSince = 0;
    std::vector<DataChange> m_changes;
    std::vector<std::uint8_t> m_captured;
};

} // namespace sim
