#include "base/Clock.h"
#include "sim/IoSpace.h"
#include "sim/ParallelPortHardware.h"
#include "sim/SimulatedPc.h"

#include <gtest/gtest.h>

namespace {

// Records what the port puts on its connector and drives chosen inputs.
class Probe : public sim::ConnectorDevice {
public:
    void OutputsChanged(const sim::ConnectorOutputs& outputs) override {
        last = outputs;
        ++changes;
    }
    std::uint8_t StatusLines() override { return status; }
    std::uint8_t DataLines() override { return data; }

    sim::ConnectorOutputs last;
    int changes = 0;
    std::uint8_t status = sim::kAllStatusLines;
    std::uint8_t data = 0xFF;
};

TEST(IoSpaceTest, UnoccupiedAddressesFloatHighAndLoseWrites) {
    platform::ScopedVirtualClock clock;
    sim::IoSpace io;
    io.Write(0x300, 0x12);
    EXPECT_EQ(io.Read(0x300), 0xFF);
    EXPECT_EQ(io.Read(0xFFFF), 0xFF);
    EXPECT_EQ(clock->NowMicroseconds() - 1'000'000u, 3u); // one bus cycle per access
}

TEST(PortHardwareTest, ConnectorShowsLineLevelsWithTheHardwareInversions) {
    sim::SimulatedPc pc;
    auto& port = pc.InstallPort(0x378, sim::PortKind::Ps2);
    Probe probe;
    port.Attach(&probe);
    pc.Io().Write(0x37A, 0x00); // raw 0: STROBE, AUTOFD, SELECTIN lines high, INIT low
    EXPECT_EQ(probe.last.control, sim::kStrobe | sim::kAutoFeed | sim::kSelectIn);
    pc.Io().Write(0x378, 0xA5);
    EXPECT_EQ(probe.last.data, 0xA5);
    EXPECT_TRUE(probe.last.dataDriven);
    probe.status = sim::kAck; // only ACK high: BUSY low reads as raw 1
    EXPECT_EQ(pc.Io().Read(0x379) & 0xF8, 0x80 | 0x40);
}

TEST(PortHardwareTest, DirectionBitTurnsDataLinesIntoInputsOnlyOnBidirectionalPorts) {
    struct Case {
        sim::PortKind kind;
        std::uint8_t ecr;
        bool inputs;
    };
    for (const Case& c :
         {Case{sim::PortKind::Spp, 0x35, false}, Case{sim::PortKind::Ps2, 0x35, true},
          Case{sim::PortKind::Epp, 0x35, true}, Case{sim::PortKind::Ecp, 0x35, true},
          Case{sim::PortKind::Ecp, 0x15, false}}) {
        sim::SimulatedPc pc;
        auto& port = pc.InstallPort(0x378, c.kind, {false, c.ecr});
        Probe probe;
        probe.data = 0x3C;
        port.Attach(&probe);
        pc.Io().Write(0x378, 0x55);
        pc.Io().Write(0x37A, 0x24); // direction bit set
        EXPECT_EQ(probe.last.dataDriven, !c.inputs);
        EXPECT_EQ(pc.Io().Read(0x378), c.inputs ? 0x3C : 0x55);
    }
}

TEST(PortHardwareTest, EcrKeepsItsFifoBitsReadOnly) {
    sim::SimulatedPc pc;
    auto& port = pc.InstallPort(0x278, sim::PortKind::Ecp);
    pc.Io().Write(0x278 + 0x402, 0x36); // tries to set "full" and clear "empty"
    EXPECT_EQ(port.Ecr(), 0x35);
    EXPECT_EQ(pc.Io().Read(0x278 + 0x402), 0x35);
}

TEST(PortHardwareTest, EppTimeoutIsSetByAnUnansweredCycleAndClearedByAStatusWrite) {
    sim::SimulatedPc pc;
    auto& port = pc.InstallPort(0x378, sim::PortKind::Epp);
    pc.Io().Write(0x37B, 0x55);
    EXPECT_TRUE(port.EppTimeout());
    EXPECT_EQ(pc.Io().Read(0x379) & 0x01, 0x01);
    pc.Io().Write(0x379, 0x01);
    pc.Io().Write(0x379, 0x00);
    EXPECT_EQ(pc.Io().Read(0x379) & 0x01, 0x00);
    EXPECT_EQ(pc.Io().Read(0x37B), 0x55);
}

TEST(SimulatedPcTest, LptClaimsAreExclusive) {
    using State = sim::SimulatedPc::LptState;
    using Result = sim::SimulatedPc::ClaimResult;
    sim::SimulatedPc pc;
    pc.SetLptDevice(1, State::Present);
    pc.SetLptDevice(2, State::HeldElsewhere);
    pc.SetLptDevice(3, State::AccessDenied);
    EXPECT_EQ(pc.ClaimLpt(1), Result::Claimed);
    EXPECT_EQ(pc.ClaimLpt(1), Result::Busy);
    EXPECT_EQ(pc.ClaimLpt(2), Result::Busy);
    EXPECT_EQ(pc.ClaimLpt(3), Result::AccessDenied);
    EXPECT_EQ(pc.ClaimLpt(4), Result::NoSuchDevice);
    EXPECT_EQ(pc.ClaimLpt(0), Result::NoSuchDevice);
    EXPECT_TRUE(pc.ReleaseLpt(1));
    EXPECT_FALSE(pc.ReleaseLpt(1));
    EXPECT_EQ(pc.ClaimLpt(1), Result::Claimed);
}

} // namespace
