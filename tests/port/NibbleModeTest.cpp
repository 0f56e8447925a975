#include "tests/port/NibblePortFixture.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

class NibbleModeTest : public NibblePortFixture {};

struct LineSequence {
    BYTE byte;
    std::array<std::uint8_t, 4> lines; // low coming, low valid, high coming, high valid
};

constexpr LineSequence kLineSequences[] = {
    {0xA5, {0x05, 0x0D, 0x12, 0x1A}},
    {0x08, {0x10, 0x18, 0x00, 0x08}},
    {0xFF, {0x17, 0x1F, 0x17, 0x1F}},
    {0x00, {0x00, 0x08, 0x00, 0x08}},
};

TEST_F(NibbleModeTest, ASentByteGoesOutAsItsFourNibbleValues) {
    for (const LineSequence& c : kLineSequences) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        sim::ScriptedPeer peer(0x08);
        peer.ReceiveBytes(1);
        Plug(peer);
        ASSERT_TRUE(m_port->WriteByteUsingNibbleMode(c.byte));
        EXPECT_EQ(WritesAfterPlug(peer), Bytes(c.lines.begin(), c.lines.end()));
        EXPECT_EQ(peer.ReceivedBytes(), Bytes{c.byte});
        EXPECT_TRUE(peer.Finished());
        m_hardware.Attach(nullptr);
    }
}

TEST_F(NibbleModeTest, AReceivedByteIsAnsweredWithTheHandshakeAloneAndAssembledFromTheLines) {
    for (const LineSequence& c : kLineSequences) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        sim::ScriptedPeer peer(0x08);
        peer.SendBytes({c.byte});
        Plug(peer);
        BYTE received = static_cast<BYTE>(~c.byte);
        ASSERT_TRUE(m_port->ReadByteUsingNibbleMode(received));
        EXPECT_EQ(received, c.byte);
        EXPECT_EQ(WritesAfterPlug(peer), (Bytes{0x00, 0x08, 0x00, 0x08}));
        EXPECT_TRUE(peer.Finished());
        m_hardware.Attach(nullptr);
    }
}

// The nibble is taken from the very poll that saw the handshake rise. This sender changes
// its nibble lines (handshake still high) as soon as each nibble has been answered, so a
// receiver that reads the nibble at any later moment assembles garbage.
TEST_F(NibbleModeTest, TheByteIsAssembledFromTheTwoStatusValuesKeptAtTheHandshake) {
    const BYTE byte = 0x5A;
    const std::uint8_t low = 0x12;  // bits 0-2 = 010, bit 3 = 1 on D4
    const std::uint8_t high = 0x05; // bits 4-6 = 101, bit 7 = 0
    sim::ScriptedPeer peer(0x08);
    peer.AwaitHandshake(true).Drive(low);
    peer.AwaitHandshake(false).Drive(low | 0x08);
    peer.AwaitHandshake(true).Drive((low ^ 0x17) | 0x08).Pause(50);
    peer.Drive(high);
    peer.AwaitHandshake(false).Drive(high | 0x08);
    peer.AwaitHandshake(true).Drive((high ^ 0x17) | 0x08);
    Plug(peer);

    BYTE received = 0;
    ASSERT_TRUE(m_port->ReadByteUsingNibbleMode(received));
    EXPECT_EQ(received, byte);
    EXPECT_TRUE(peer.Finished());
}

TEST_F(NibbleModeTest, BuffersCarryEveryByteValueInOrderBothWays) {
    Bytes all(256);
    std::iota(all.begin(), all.end(), 0);

    sim::ScriptedPeer receiver(0x08);
    receiver.ReceiveBytes(all.size());
    Plug(receiver);
    ASSERT_TRUE(m_port->WriteUsingNibbleMode(all.data(), static_cast<DWORD>(all.size())));
    EXPECT_EQ(receiver.ReceivedBytes(), all);
    m_hardware.Attach(nullptr);

    sim::ScriptedPeer sender(0x08);
    sender.SendBytes(all);
    Plug(sender);
    Bytes got(all.size(), 0x5A);
    ASSERT_TRUE(m_port->ReadUsingNibbleMode(got.data(), static_cast<DWORD>(got.size())));
    EXPECT_EQ(got, all);
    EXPECT_TRUE(sender.Finished());
}

TEST_F(NibbleModeTest, ACountOfZeroSucceedsWithoutTouchingTheLines) {
    sim::ScriptedPeer silent(0x00); // would make any byte operation time out
    Plug(silent);
    const std::uint64_t before = NowMicroseconds();
    std::uint8_t buffer[4] = {1, 2, 3, 4};
    EXPECT_TRUE(m_port->WriteUsingNibbleMode(buffer, 0));
    EXPECT_TRUE(m_port->ReadUsingNibbleMode(buffer, 0));
    EXPECT_EQ(NowMicroseconds(), before); // not one port access
    EXPECT_EQ(WritesAfterPlug(silent), Bytes{});
    EXPECT_EQ(buffer[0], 1);
}

// Each of the four waits of a byte takes `delay`; together they share one window.
struct WindowCase {
    std::uint64_t delayMs;
    bool succeeds;
};
constexpr WindowCase kWindowCases[] = {{240, true}, {260, false}};

TEST_F(NibbleModeTest, TheFourWaitsOfASentByteShareOneWindow) {
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.delayMs);
        const std::uint64_t delay = c.delayMs * kMs;
        sim::ScriptedPeer peer(0x00); // busy: the first wait is for it to become idle
        peer.AnswerSetUp(delay).ReceiveBytes(1, {delay, delay, delay, 0});
        Plug(peer);
        const DWORD start = GetTickCount();
        EXPECT_EQ(m_port->WriteByteUsingNibbleMode(0xA5), c.succeeds ? TRUE : FALSE);
        const DWORD elapsed = GetTickCount() - start;
        if (c.succeeds) {
            EXPECT_EQ(peer.ReceivedBytes(), Bytes{0xA5});
        } else {
            EXPECT_GE(elapsed, 1001u); // gave up as soon as the window had passed
            EXPECT_LE(elapsed, 1002u);
        }
        m_hardware.Attach(nullptr);
    }
}

TEST_F(NibbleModeTest, TheFourWaitsOfAReceivedByteShareOneWindow) {
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.delayMs);
        const std::uint64_t delay = c.delayMs * kMs;
        sim::ScriptedPeer peer(0x08);
        peer.SendBytes({0xC3}, {delay, delay, delay, delay});
        Plug(peer);
        BYTE received = 0;
        const DWORD start = GetTickCount();
        EXPECT_EQ(m_port->ReadByteUsingNibbleMode(received), c.succeeds ? TRUE : FALSE);
        const DWORD elapsed = GetTickCount() - start;
        if (c.succeeds) {
            EXPECT_EQ(received, 0xC3);
        } else {
            EXPECT_GE(elapsed, 1001u);
            EXPECT_LE(elapsed, 1002u);
            EXPECT_EQ(received, 0); // nothing stored on failure
        }
        m_hardware.Attach(nullptr);
    }
}

// An answer that arrives in the very poll in which the window closes does not count: the
// time is checked before the status just read. The window is "more than 1000 ms", counted
// in whole ticks from the tick in which the byte started.
TEST_F(NibbleModeTest, AnAnswerSeenInThePollThatClosesTheWindowDoesNotCount) {
    struct Case {
        DWORD answerTick; // ticks after the start tick
        std::int64_t offsetUs;
        bool succeeds;
    };
    for (const Case c : {Case{1001, -1, true}, Case{1001, 0, false}}) {
        SCOPED_TRACE(c.offsetUs);
        sim::ScriptedPeer peer(0x08);
        Plug(peer);
        // The peer's script starts now; the byte starts in this tick.
        const std::uint64_t start = NowMicroseconds();
        const std::uint64_t answerAt = (start / kMs + c.answerTick) * kMs + c.offsetUs;
        peer.Pause(answerAt - start).Drive(0x05);
        BYTE received = 0;
        m_port->ReadByteUsingNibbleMode(received);
        // The receiver answers "coming" (0x00) exactly when it accepted the late nibble.
        const Bytes writes = WritesAfterPlug(peer);
        EXPECT_EQ(!writes.empty() && writes.front() == 0x00, c.succeeds);
        m_hardware.Attach(nullptr);
    }
}

TEST_F(NibbleModeTest, ATimeOutLeavesTheLastWrittenValueOnTheLines) {
    sim::ScriptedPeer peer(0x08);
    peer.AwaitHandshake(false).Drive(0x00); // answers "coming", then nothing more
    Plug(peer);
    EXPECT_FALSE(m_port->WriteByteUsingNibbleMode(0xA5));
    EXPECT_EQ(m_hardware.DataLatch(), 0x0D); // low nibble marked valid, never taken
    EXPECT_EQ(WritesAfterPlug(peer), (Bytes{0x05, 0x0D}));
}

// The counter wraps after 49.7 days; a byte that straddles the wrap keeps its window, no
// shorter and no longer.
TEST_F(NibbleModeTest, ABytePastTheTickCountersWrapKeepsItsWindow) {
    for (const WindowCase& c : {WindowCase{30, true}, WindowCase{400, false}}) {
        SCOPED_TRACE(c.delayMs);
        const std::uint64_t nextWrapTick = ((NowMicroseconds() / kMs >> 32) + 1) << 32;
        m_clock->Advance((nextWrapTick - 50) * kMs - NowMicroseconds());
        ASSERT_GT(GetTickCount(), 0xFFFFFF00u);
        sim::ScriptedPeer peer(0x08);
        const std::uint64_t delay = c.delayMs * kMs;
        peer.ReceiveBytes(1, {delay, delay, delay, 0});
        Plug(peer);
        const DWORD start = GetTickCount();
        EXPECT_EQ(m_port->WriteByteUsingNibbleMode(0x3C), c.succeeds ? TRUE : FALSE);
        EXPECT_LT(GetTickCount(), 2000u); // past the wrap
        if (c.succeeds) {
            EXPECT_EQ(peer.ReceivedBytes(), Bytes{0x3C});
        } else {
            EXPECT_EQ(GetTickCount() - start, 1001u);
        }
        m_hardware.Attach(nullptr);
    }
}

TEST_F(NibbleModeTest, EachByteOfABufferHasItsOwnWindowAndTheFirstFailureEndsTheBuffer) {
    const std::uint64_t delay = 300 * kMs; // 900 ms per byte
    const Bytes data = {0x11, 0x22, 0x33, 0x44};
    sim::ScriptedPeer peer(0x08);
    peer.ReceiveBytes(3, {delay, delay, delay, 0}); // takes three of the four bytes
    Plug(peer);
    EXPECT_FALSE(m_port->WriteUsingNibbleMode(data.data(), static_cast<DWORD>(data.size())));
    EXPECT_EQ(peer.ReceivedBytes(), (Bytes{0x11, 0x22, 0x33}));
    // The fourth byte put up its low nibble and waited in vain; nothing followed it.
    EXPECT_EQ(m_hardware.DataLatch(), 0x04);

    sim::ScriptedPeer sender(0x08);
    sender.SendBytes({0x55, 0x66}, {delay, delay, delay, 0});
    m_hardware.Attach(nullptr);
    Plug(sender);
    std::uint8_t got[3] = {0, 0, 0};
    EXPECT_FALSE(m_port->ReadUsingNibbleMode(got, 3));
    EXPECT_EQ(got[0], 0x55);
    EXPECT_EQ(got[1], 0x66);
    EXPECT_EQ(got[2], 0);
}

TEST_F(NibbleModeTest, OnAClosedPortTheByteOperationsFailWithoutAnyPortAccess) {
    m_port->Close();
    const std::uint64_t before = NowMicroseconds();
    BYTE byte = 0x77;
    EXPECT_FALSE(m_port->WriteByteUsingNibbleMode(0x12));
    EXPECT_FALSE(m_port->ReadByteUsingNibbleMode(byte));
    EXPECT_FALSE(m_port->WriteUsingNibbleMode(&byte, 1));
    EXPECT_EQ(NowMicroseconds(), before);
    EXPECT_EQ(byte, 0x77);
    EXPECT_GE(NewAssertionFailures(), 3);
}

} // namespace
