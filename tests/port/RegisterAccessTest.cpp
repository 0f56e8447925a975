#include "tests/port/PortProbe.h"
#include "tests/support/SimulatedMachineFixture.h"

#include "platform/ErrorCodes.h"
#include "sim/Connector.h"

#include <gtest/gtest.h>

namespace {

// A device that shows a chosen pattern on the status lines.
class StatusSource : public sim::ConnectorDevice {
public:
    void OutputsChanged(const sim::ConnectorOutputs&) override {}
    std::uint8_t StatusLines() override { return lines; }
    std::uint8_t lines = sim::kAllStatusLines;
};

class RegisterAccessTest : public testing_support::SimulatedMachineFixture {
protected:
    RegisterAccessTest() : m_hardware(m_pc.InstallPort(0x378, sim::PortKind::Ps2)) {
        PresentLptDevices(1);
        m_hardware.Attach(&m_source);
    }
    sim::ParallelPortHardware& m_hardware;
    StatusSource m_source;
};

TEST_F(RegisterAccessTest, ControlWritesInvertStrobeAutoFeedAndSelectIn) {
    PortProbe port;
    struct Case {
        int written;
        std::uint8_t raw;
    };
    for (const Case& c :
         {Case{0x00, 0x0B}, Case{0x0F, 0x04}, Case{0x2F, 0x24}, Case{0x10F, 0x04}}) {
        PortProbe::WriteControlAt(0x378, c.written);
        EXPECT_EQ(m_hardware.ControlRegister(), c.raw) << "written " << c.written;
    }
}

TEST_F(RegisterAccessTest, ControlReadsShowLineLevels) {
    PortProbe port;
    struct Case {
        std::uint8_t raw;
        int read;
    };
    for (const Case& c : {Case{0x04, 0x0F}, Case{0x0B, 0x00}, Case{0x24, 0x2F}}) {
        PortProbe::_outp(0x37A, c.raw);
        EXPECT_EQ(PortProbe::ReadControlAt(0x378), c.read) << "raw " << int(c.raw);
    }
    // The connector sees the levels the caller asked for.
    PortProbe::WriteControlAt(0x378, 0x01);
    EXPECT_EQ(m_hardware.Outputs().control, sim::kStrobe);
}

TEST_F(RegisterAccessTest, StatusReadsUndoTheBusyInversion) {
    PortProbe port;
    // All lines high: raw bit 7 reads 0, the caller sees 1.
    m_source.lines = 0xF8;
    EXPECT_EQ(PortProbe::_inp(0x379) & 0xF8, 0x78);
    EXPECT_EQ(PortProbe::ReadStatusAt(0x378) & 0xF8, 0xF8);
    // All lines low: raw bit 7 reads 1, the caller sees 0.
    m_source.lines = 0x00;
    EXPECT_EQ(PortProbe::_inp(0x379) & 0xF8, 0x80);
    EXPECT_EQ(PortProbe::ReadStatusAt(0x378) & 0xF8, 0x00);
    // Only ACK high passes unchanged.
    m_source.lines = sim::kAck;
    EXPECT_EQ(PortProbe::ReadStatusAt(0x378) & 0xF8, 0x40);
}

TEST_F(RegisterAccessTest, DataPassesUnchangedAndOutpKeepsTheLowByte) {
    PortProbe port;
    for (int value : {0x00, 0x55, 0xAA, 0xFF, 0x81}) {
        PortProbe::WriteDataAt(0x378, value);
        EXPECT_EQ(m_hardware.DataLatch(), value);
        EXPECT_EQ(PortProbe::ReadDataAt(0x378), value);
    }
    EXPECT_EQ(PortProbe::_outp(0x378, 0x1FF), 0x1FF);
    EXPECT_EQ(m_hardware.DataLatch(), 0xFF);
}

TEST_F(RegisterAccessTest, EveryOperationIsExactlyOneBusCycle) {
    PortProbe port;
    const auto before = m_clock->NowMicroseconds();
    PortProbe::WriteControlAt(0x378, 0x0F);
    PortProbe::ReadControlAt(0x378);
    PortProbe::ReadStatusAt(0x378);
    PortProbe::WriteDataAt(0x378, 1);
    PortProbe::ReadDataAt(0x378);
    EXPECT_EQ(m_clock->NowMicroseconds() - before, 5u);
}

TEST_F(RegisterAccessTest, WithoutRawIoTheDriverBackEndServesEveryAccess) {
    m_machine.SetDirectIoPermitted(false);
    PortProbe port;
    EXPECT_TRUE(PortProbe::UsesDriver());
    EXPECT_TRUE(PortProbe::DriverLoaded());
    PortProbe::WriteDataAt(0x378, 0x5A);
    EXPECT_EQ(m_hardware.DataLatch(), 0x5A);
    EXPECT_EQ(PortProbe::Ports().size(), 1u);
}

TEST_F(RegisterAccessTest, MissingDriverFailsTheFirstConstructionAndALaterOneTriesAgain) {
    m_machine.SetDirectIoPermitted(false);
    m_machine.SetDriverAvailable(false);
    try {
        PortProbe port;
        FAIL() << "construction succeeded without a driver";
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    }
    const auto lines = m_trace.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0],
              "Could not load the ppdev port driver, please ensure the ppdev module is loaded\n");
    EXPECT_EQ(lines[1], "Running without raw I/O permission and the ppdev port driver is not "
                        "available, aborting !!\n");
    EXPECT_EQ(lines[2], "Warning: throwing CParallelException for error 2\n");
    EXPECT_EQ(PortProbe::RefCount(), 0);
    EXPECT_FALSE(PortProbe::DriverLoaded());

    m_machine.SetDriverAvailable(true);
    PortProbe port;
    EXPECT_EQ(PortProbe::RefCount(), 1);
    EXPECT_TRUE(PortProbe::DriverLoaded());
}

TEST_F(RegisterAccessTest, TwoLiveObjectsShareTheDriverUntilTheLastGoes) {
    m_machine.SetDirectIoPermitted(false);
    auto first = std::make_unique<PortProbe>();
    {
        PortProbe second;
        EXPECT_EQ(PortProbe::RefCount(), 2);
    }
    EXPECT_EQ(PortProbe::RefCount(), 1);
    EXPECT_TRUE(PortProbe::DriverLoaded());
    first->Open(1);
    first->WriteData(0x33);
    EXPECT_EQ(m_hardware.DataLatch(), 0x33);
    first.reset();
    EXPECT_EQ(PortProbe::RefCount(), 0);
    EXPECT_FALSE(PortProbe::DriverLoaded());
    EXPECT_TRUE(PortProbe::Ports().empty());
}

} // namespace
