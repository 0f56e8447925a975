#include "sim/ScriptedPeer.h"

#include "base/Clock.h"
#include "sim/NibbleCable.h"

#include <algorithm>

namespace sim {

namespace {

constexpr std::uint8_t kHandshake = 0x08;

std::uint64_t Now() {
    return platform::CurrentClock().NowMicroseconds();
}

// The two data-line values that carry a byte, handshake bit clear.
std::uint8_t LowNibbleLines(std::uint8_t b) {
    return static_cast<std::uint8_t>((b & 0x07) | ((b & 0x08) << 1));
}
std::uint8_t HighNibbleLines(std::uint8_t b) {
    return static_cast<std::uint8_t>(((b & 0x70) >> 4) | ((b & 0x80) >> 3));
}
std::uint8_t NibbleFromLines(std::uint8_t lines) {
    return static_cast<std::uint8_t>((lines & 0x07) | ((lines & 0x10) >> 1));
}

} // namespace

ScriptedPeer::ScriptedPeer(std::uint8_t initialLines)
    : m_lines(static_cast<std::uint8_t>(initialLines & 0x1F)) {}

ScriptedPeer& ScriptedPeer::Drive(std::uint8_t lines) {
    m_steps.push_back({Kind::Drive, static_cast<std::uint8_t>(lines & 0x1F), 0});
    return *this;
}

ScriptedPeer& ScriptedPeer::Pause(std::uint64_t microseconds) {
    if (microseconds != 0)
        m_steps.push_back({Kind::Pause, 0, microseconds});
    return *this;
}

ScriptedPeer& ScriptedPeer::AwaitHandshake(bool high) {
    m_steps.push_back({Kind::Await, static_cast<std::uint8_t>(high ? kHandshake : 0), 0});
    return *this;
}

ScriptedPeer& ScriptedPeer::Capture() {
    m_steps.push_back({Kind::Capture, 0, 0});
    return *this;
}

ScriptedPeer& ScriptedPeer::AnswerSetUp(std::uint64_t afterMicroseconds) {
    return Pause(afterMicroseconds).Drive(kHandshake).Pause(kSetUpHoldMicroseconds);
}

ScriptedPeer& ScriptedPeer::ReceiveBytes(std::size_t count, ByteDelays delays) {
    // The receiver's side of a byte: acknowledge "nibble coming", take it when marked
    // valid, and go back to idle; twice.
    for (std::size_t i = 0; i < count; ++i) {
        AwaitHandshake(false).Pause(delays.beforeFirst).Drive(0x00);
        AwaitHandshake(true).Capture().Pause(delays.beforeSecond).Drive(kHandshake);
        AwaitHandshake(false).Pause(delays.beforeThird).Drive(0x00);
        AwaitHandshake(true).Capture().Pause(delays.beforeFourth).Drive(kHandshake);
    }
    return *this;
}

ScriptedPeer& ScriptedPeer::SendBytes(const std::vector<std::uint8_t>& bytes, ByteDelays delays) {
    for (std::uint8_t b : bytes) {
        const std::uint8_t low = LowNibbleLines(b);
        const std::uint8_t high = HighNibbleLines(b);
        AwaitHandshake(true).Pause(delays.beforeFirst).Drive(low);
        AwaitHandshake(false).Pause(delays.beforeSecond).Drive(low | kHandshake);
        AwaitHandshake(true).Pause(delays.beforeThird).Drive(high);
        AwaitHandshake(false).Pause(delays.beforeFourth).Drive(high | kHandshake);
    }
    return *this;
}

std::vector<std::uint8_t> ScriptedPeer::DataLineValues() const {
    std::vector<std::uint8_t> values;
    values.reserve(m_changes.size());
    for (const DataChange& change : m_changes)
        values.push_back(change.lines);
    return values;
}

std::vector<std::uint8_t> ScriptedPeer::ReceivedBytes() const {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < m_captured.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(NibbleFromLines(m_captured[i]) |
                                                  (NibbleFromLines(m_captured[i + 1]) << 4)));
    }
    return bytes;
}

void ScriptedPeer::OutputsChanged(const ConnectorOutputs& outputs) {
    const std::uint64_t now = Now();
    const std::uint8_t data = outputs.dataDriven ? outputs.data : 0xFF;
    if (m_changes.empty() || m_changes.back().lines != data)
        m_changes.push_back({now, data});
    const std::uint8_t lines = static_cast<std::uint8_t>(data & 0x1F);
    if (lines != m_portLines) {
        m_portLines = lines;
        m_portLinesSince = now;
    }
    Advance();
}

std::uint8_t ScriptedPeer::StatusLines() {
    Advance();
    return NibbleStatusFromData(m_lines);
}

void ScriptedPeer::Advance() {
    const std::uint64_t now = Now();
    if (!m_started) {
        // The script starts when the port first shows itself (attach, write or read).
        m_started = true;
        m_stepStart = now;
    }
    while (m_next < m_steps.size()) {
        const Step& step = m_steps[m_next];
        switch (step.kind) {
        case Kind::Drive:
            m_lines = step.lines;
            break;
        case Kind::Pause:
            if (now < m_stepStart + step.microseconds)
                return;
            m_stepStart += step.microseconds;
            break;
        case Kind::Await:
            if ((m_portLines & kHandshake) != step.lines)
                return;
            // The condition held from the port's last change on, or from the step's start.
            m_stepStart = std::max(m_stepStart, m_portLinesSince);
            break;
        case Kind::Capture:
            m_captured.push_back(m_portLines);
            break;
        }
        ++m_next;
    }
}

} // namespace sim
