#include "sim/ScriptedPeer.h"
#include "sim/SimulatedPc.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr std::uint16_t kBase = 0x378;

// One PS/2 port with the scripted peer on its connector, driven by raw register accesses.
class ScriptedPeerTest : public ::testing::Test {
protected:
    ScriptedPeerTest() : m_port(m_pc.InstallPort(kBase, sim::PortKind::Ps2)) {}
    ~ScriptedPeerTest() override { m_port.Attach(nullptr); }

    // The peer's D0-D4 as this port's status lines show them.
    std::uint8_t PeerLines() {
        return static_cast<std::uint8_t>(((m_pc.Io().Read(kBase + 1) ^ 0x80) & 0xF8) >> 3);
    }
    void WriteData(std::uint8_t value) { m_pc.Io().Write(kBase, value); }
    // Polls until the peer's D3 has the level; false when it does not within the limit.
    bool AwaitPeerHandshake(bool high, std::uint64_t limitMicroseconds = 10'000) {
        const std::uint64_t start = m_clock->NowMicroseconds();
        while (m_clock->NowMicroseconds() - start < limitMicroseconds) {
            if (((PeerLines() & 0x08) != 0) == high)
                return true;
        }
        return false;
    }

    platform::ScopedVirtualClock m_clock;
    sim::SimulatedPc m_pc;
    sim::ParallelPortHardware& m_port;
};

TEST_F(ScriptedPeerTest, AnswersTheSetUpAfterItsPauseAndHoldsTheIdleLevelForAMoment) {
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp(500'000).Drive(0x00);
    m_port.Attach(&peer);
    const std::uint64_t start = m_clock->NowMicroseconds();
    ASSERT_TRUE(AwaitPeerHandshake(true, 2'000'000));
    const std::uint64_t raised = m_clock->NowMicroseconds();
    EXPECT_GE(raised - start, 500'000u); // in the installed clock's time
    EXPECT_LE(raised - start, 500'002u);
    ASSERT_TRUE(AwaitPeerHandshake(false));
    EXPECT_GE(m_clock->NowMicroseconds() - raised, sim::ScriptedPeer::kSetUpHoldMicroseconds);
    EXPECT_TRUE(peer.Finished());
}

TEST_F(ScriptedPeerTest, APeerWithoutScriptNeverAnswers) {
    sim::ScriptedPeer peer(0x00);
    m_port.Attach(&peer);
    WriteData(0x08);
    EXPECT_FALSE(AwaitPeerHandshake(true, 3'000'000));
}

// The port plays the receiver by hand; the peer's lines must spell the byte as the cable
// protocol lays it out: low nibble coming, valid, high nibble coming, valid.
TEST_F(ScriptedPeerTest, SendsAByteAsTheFourNibbleValuesOfTheProtocol) {
    sim::ScriptedPeer peer(0x08);
    peer.SendBytes({0xA5});
    WriteData(0x08);
    m_port.Attach(&peer);

    std::vector<std::uint8_t> seen;
    ASSERT_TRUE(AwaitPeerHandshake(false));
    seen.push_back(PeerLines());
    WriteData(0x00);
    ASSERT_TRUE(AwaitPeerHandshake(true));
    seen.push_back(PeerLines());
    WriteData(0x08);
    ASSERT_TRUE(AwaitPeerHandshake(false));
    seen.push_back(PeerLines());
    WriteData(0x00);
    ASSERT_TRUE(AwaitPeerHandshake(true));
    seen.push_back(PeerLines());
    WriteData(0x08);

    EXPECT_EQ(seen, (std::vector<std::uint8_t>{0x05, 0x0D, 0x12, 0x1A}));
    EXPECT_TRUE(peer.Finished());
}

TEST_F(ScriptedPeerTest, AsReceiverAnswersEachNibbleAndSpellsTheByteFromWhatItCaptured) {
    sim::ScriptedPeer peer(0x08);
    peer.ReceiveBytes(1,
                      {.beforeFirst = 0, .beforeSecond = 300, .beforeThird = 0, .beforeFourth = 0});
    WriteData(0x08);
    m_port.Attach(&peer);

    // 0x3C: low nibble 0xC -> lines 0x14, high nibble 0x3 -> lines 0x03.
    ASSERT_TRUE(AwaitPeerHandshake(true));
    WriteData(0x14);
    ASSERT_TRUE(AwaitPeerHandshake(false));
    WriteData(0x1C);
    const std::uint64_t valid = m_clock->NowMicroseconds();
    ASSERT_TRUE(AwaitPeerHandshake(true));
    EXPECT_GE(m_clock->NowMicroseconds() - valid, 300u); // its pause before the answer
    WriteData(0x03);
    ASSERT_TRUE(AwaitPeerHandshake(false));
    WriteData(0x0B);
    ASSERT_TRUE(AwaitPeerHandshake(true));

    EXPECT_EQ(peer.Captured(), (std::vector<std::uint8_t>{0x1C, 0x0B}));
    EXPECT_EQ(peer.ReceivedBytes(), std::vector<std::uint8_t>{0x3C});
    EXPECT_TRUE(peer.Finished());
}

} // namespace
