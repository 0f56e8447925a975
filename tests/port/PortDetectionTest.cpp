#include "tests/port/PortProbe.h"
#include "tests/support/SimulatedMachineFixture.h"

#include "platform/Assert.h"
#include "sim/ProgrammingAdapter.h"

#include <gtest/gtest.h>

namespace {

using Settings = CParallelPortSettings;

class PortDetectionTest : public testing_support::SimulatedMachineFixture {
protected:
    PortDetectionTest() { PresentLptDevices(3); }
};

struct ClassificationCase {
    const char* name;
    WORD base;
    sim::PortKind kind;
    sim::PortOptions options;
    Settings::PortType expected;
};

class ClassificationTest : public testing_support::SimulatedMachineFixture,
                           public ::testing::WithParamInterface<ClassificationCase> {
protected:
    ClassificationTest() { PresentLptDevices(1); }
};

TEST_P(ClassificationTest, ClassifiesThePortKind) {
    const ClassificationCase& c = GetParam();
    m_pc.InstallPort(c.base, c.kind, c.options);
    PortProbe port;
    Settings settings;
    settings.m_nBaseAddress = 0x1234;
    settings.m_Type = Settings::ParallelTypeECP;
    EXPECT_EQ(PortProbe::GetPort(c.base, settings), TRUE);
    EXPECT_EQ(settings.m_nBaseAddress, c.base);
    EXPECT_EQ(settings.m_Type, c.expected);
    if (c.expected != Settings::ParallelTypeECP) {
        EXPECT_EQ(settings.m_ECPMode, Settings::ECPModeUndefined);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ClassificationTest,
    ::testing::Values(
        ClassificationCase{"Spp", 0x378, sim::PortKind::Spp, {}, Settings::ParallelTypeSPP},
        ClassificationCase{"Ps2", 0x378, sim::PortKind::Ps2, {}, Settings::ParallelTypePS2},
        ClassificationCase{"Epp", 0x378, sim::PortKind::Epp, {}, Settings::ParallelTypeEPP},
        ClassificationCase{"Ecp", 0x378, sim::PortKind::Ecp, {}, Settings::ParallelTypeECP},
        // At 0x3BC the EPP test is never run, so an EPP port counts as bidirectional.
        ClassificationCase{"EppAt3BC", 0x3BC, sim::PortKind::Epp, {}, Settings::ParallelTypePS2},
        ClassificationCase{"SppAt3BC", 0x3BC, sim::PortKind::Spp, {}, Settings::ParallelTypeSPP},
        // A card that echoes its registers at base + 0x400 has no ECR.
        ClassificationCase{
            "SppTenBitDecode", 0x278, sim::PortKind::Spp, {true, 0x35}, Settings::ParallelTypeSPP},
        ClassificationCase{
            "Ps2TenBitDecode", 0x278, sim::PortKind::Ps2, {true, 0x35}, Settings::ParallelTypePS2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PortDetectionTest, ProbesOfEachKindAnswerForTheirOwnReasons) {
    m_pc.InstallPort(0x378, sim::PortKind::Ecp);
    m_pc.InstallPort(0x278, sim::PortKind::Spp);
    m_pc.InstallPort(0x3BC, sim::PortKind::Epp);
    PortProbe port;
    // The ECP port would pass every other test too.
    EXPECT_TRUE(PortProbe::GetECPPort(0x378));
    EXPECT_TRUE(PortProbe::GetEPPPort(0x378));
    EXPECT_TRUE(PortProbe::GetSPPPort(0x378));
    EXPECT_TRUE(PortProbe::GetPS2Port(0x378));
    // The SPP port keeps reading back its latch with the direction bit set.
    EXPECT_FALSE(PortProbe::GetECPPort(0x278));
    EXPECT_FALSE(PortProbe::GetEPPPort(0x278));
    EXPECT_TRUE(PortProbe::GetSPPPort(0x278));
    EXPECT_FALSE(PortProbe::GetPS2Port(0x278));
    // The bidirectional test leaves the data lines as outputs again.
    EXPECT_EQ(PortProbe::ReadControlAt(0x278), 0x0F);
    EXPECT_TRUE(PortProbe::GetEPPPort(0x3BC));
}

TEST_F(PortDetectionTest, SilentAddressFindsNothingAndEmptiesTheRecord) {
    PresentLptDevices(1);
    m_pc.InstallPort(0x278, sim::PortKind::Ps2);
    PortProbe port;
    Settings settings;
    settings.m_nBaseAddress = 0x378;
    settings.m_Type = Settings::ParallelTypePS2;
    settings.m_ECPMode = Settings::ECPModeEPP;
    EXPECT_FALSE(PortProbe::GetPort(0x378, settings));
    EXPECT_EQ(settings.m_nBaseAddress, 0);
    EXPECT_EQ(settings.m_Type, Settings::ParallelTypeUndefined);
    EXPECT_EQ(settings.m_ECPMode, Settings::ECPModeUndefined);
}

TEST_F(PortDetectionTest, EcpRecordsTheModeFromBeforeTheTestAndRestoresTheEcr) {
    PresentLptDevices(1);
    auto& hardware = m_pc.InstallPort(0x378, sim::PortKind::Ecp, {false, 0x75}); // mode 011
    PortProbe port;
    ASSERT_EQ(PortProbe::Ports().size(), 1u);
    EXPECT_EQ(PortProbe::Ports()[0].m_Type, Settings::ParallelTypeECP);
    EXPECT_EQ(PortProbe::Ports()[0].m_ECPMode, Settings::ECPModeECP);
    EXPECT_EQ(hardware.Ecr(), 0x75);
}

TEST_F(PortDetectionTest, EcrModeFieldsMapToTheirModes) {
    PresentLptDevices(1);
    m_pc.InstallPort(0x378, sim::PortKind::Ecp);
    PortProbe port;
    const Settings::ECPPortMode expected[8] = {
        Settings::ECPModeSPP,  Settings::ECPModePS2,          Settings::ECPModeFastCentronics,
        Settings::ECPModeECP,  Settings::ECPModeEPP,          Settings::ECPModeUndefined,
        Settings::ECPModeTest, Settings::ECPModeConfiguration};
    for (int field = 0; field < 8; ++field) {
        PortProbe::_outp(0x77A, (field << 5) | 0x15);
        EXPECT_EQ(PortProbe::ReadECPMode(0x378), expected[field]) << "field " << field;
    }
}

struct TableCase {
    int devices;
    std::vector<WORD> expected;
};

class PortTableTest : public testing_support::SimulatedMachineFixture,
                      public ::testing::WithParamInterface<TableCase> {};

TEST_P(PortTableTest, HoldsAtMostOneEntryPerOpenableDevice) {
    PresentLptDevices(GetParam().devices);
    for (WORD base : {0x3BC, 0x378, 0x278})
        m_pc.InstallPort(base, sim::PortKind::Ps2);
    PortProbe port;
    std::vector<WORD> bases;
    for (const Settings& s : PortProbe::Ports())
        bases.push_back(s.m_nBaseAddress);
    EXPECT_EQ(bases, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bounds, PortTableTest,
                         ::testing::Values(TableCase{1, {0x3BC}}, TableCase{2, {0x3BC, 0x378}},
                                           TableCase{3, {0x3BC, 0x378, 0x278}}));

TEST_F(PortDetectionTest, AnAddressIsProbedOnlyWhileTheTableIsShort) {
    PresentLptDevices(1);
    m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    auto& unprobed = m_pc.InstallPort(0x278, sim::PortKind::Ps2);
    PortProbe port;
    ASSERT_EQ(PortProbe::Ports().size(), 1u);
    EXPECT_EQ(PortProbe::Ports()[0].m_nBaseAddress, 0x378);
    // The probes write 0x55 and 0xAA; the port at 0x278 never saw them.
    EXPECT_EQ(unprobed.DataLatch(), 0x00);
}

TEST_F(PortDetectionTest, ReportedBasesFollowTheLegacyAddresses) {
    PresentLptDevices(2);
    m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    m_pc.InstallPort(0xD010, sim::PortKind::Spp);
    m_pc.InstallPort(0xE000, sim::PortKind::Spp);
    m_machine.SetReportedPortBases({0x378, 0xD010, 0xE000});
    PortProbe port;
    ASSERT_EQ(PortProbe::Ports().size(), 2u);
    EXPECT_EQ(PortProbe::Ports()[0].m_nBaseAddress, 0x378);
    EXPECT_EQ(PortProbe::Ports()[1].m_nBaseAddress, 0xD010);
}

// Another device's register, where base + 0x402 of a card lands: it counts every access.
class ForeignRegister final : public sim::IoDevice {
public:
    std::uint8_t Read(std::uint16_t) override {
        ++accesses;
        return 0x35; // what an ECR would answer, so a probe that looks here is fooled
    }
    void Write(std::uint16_t, std::uint8_t) override { ++accesses; }
    int accesses = 0;
};

TEST_F(PortDetectionTest, ACardsEcrIsLookedForInItsSecondRangeOnly) {
    struct Case {
        const char* name;
        sim::PortKind kind;
        WORD highBase; // what the system reports; 0 for no second range
        Settings::PortType expected;
    };
    const Case cases[] = {
        {"ECP card with its second range", sim::PortKind::Ecp, 0xD000, Settings::ParallelTypeECP},
        {"card without a second range", sim::PortKind::Ps2, 0, Settings::ParallelTypePS2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimulatedPc pc;
        platform::SimulatedMachine machine(pc);
        platform::ScopedMachine selected(machine);
        pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        sim::PortOptions options;
        options.highBase = c.highBase;
        options.initialEcr = 0x95; // EPP mode
        pc.InstallPort(0xD010, c.kind, options);
        ForeignRegister foreign;
        pc.Io().Map(0xD010 + 0x402, 1, foreign);
        machine.SetReportedPorts({{0xD010, c.highBase}});

        PortProbe port;
        ASSERT_EQ(PortProbe::Ports().size(), 1u);
        EXPECT_EQ(PortProbe::Ports()[0].m_Type, c.expected);
        if (c.expected == Settings::ParallelTypeECP) {
            EXPECT_EQ(PortProbe::Ports()[0].m_ECPMode, Settings::ECPModeEPP);
            port.Open(1);
            port.SetECPMode(Settings::ECPModeSPP);
            EXPECT_EQ(pc.PortAt(0xD010)->Ecr() & 0xE0, 0x00);
            EXPECT_EQ(port.GetECPMode(), Settings::ECPModeSPP);
        }
        EXPECT_EQ(foreign.accesses, 0) << "the probe touched another device's register";
    }
}

// The SPP and bidirectional tests write 0x55 and 0xAA, the EPP test drives the lines with
// its address cycles; whatever the data register held before detection, it holds after.
TEST_F(PortDetectionTest, DetectionLeavesTheDataRegisterAsItFoundIt) {
    PresentLptDevices(3);
    const std::pair<WORD, sim::PortKind> ports[] = {
        {0x3BC, sim::PortKind::Spp}, {0x378, sim::PortKind::Ps2}, {0x278, sim::PortKind::Epp}};
    std::vector<sim::ParallelPortHardware*> hardware;
    for (const auto& [base, kind] : ports)
        hardware.push_back(&m_pc.InstallPort(base, kind));
    for (const std::uint8_t found : {0x00, 0x02, 0x55, 0xAA, 0xFD, 0xFF}) {
        SCOPED_TRACE(found);
        for (sim::ParallelPortHardware* port : hardware)
            port->Write(port->Base(), found);
        PortProbe port; // the first port object of its run: detection runs
        ASSERT_EQ(PortProbe::Ports().size(), 3u);
        for (sim::ParallelPortHardware* probed : hardware)
            EXPECT_EQ(probed->DataLatch(), found) << std::hex << probed->Base();
    }
}

// On a bidirectional port the probes end with 0x55 on the lines: RESET (D1) low. The chip's
// RESET is as high after detection as it was before, so the board's program keeps running.
TEST_F(PortDetectionTest, AChipOnAProbedPortIsNotLeftInReset) {
    PresentLptDevices(1);
    sim::ParallelPortHardware& hardware = m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    sim::ProgrammingAdapter adapter;
    hardware.Attach(&adapter);
    hardware.Write(0x378, 0x02); // SCK low, RESET high
    ASSERT_TRUE(adapter.Reset());
    {
        PortProbe port;
        ASSERT_EQ(PortProbe::Ports().size(), 1u);
        EXPECT_EQ(PortProbe::Ports()[0].m_Type, Settings::ParallelTypePS2);
        EXPECT_TRUE(adapter.Reset());
        EXPECT_FALSE(adapter.Sck());
    }
    hardware.Attach(nullptr);
}

TEST_F(PortDetectionTest, NoPortAnywhereIsNoErrorButATraceLine) {
    PortProbe port;
    EXPECT_TRUE(PortProbe::Ports().empty());
    EXPECT_EQ(m_trace.Lines(),
              std::vector<std::string>{"Could not detect any parallel ports on this machine\n"});
}

TEST_F(PortDetectionTest, SetEcpModeRewritesOnlyTheModeField) {
    PresentLptDevices(1);
    auto& hardware = m_pc.InstallPort(0x378, sim::PortKind::Ecp);
    PortProbe port;
    port.Open(1);
    ASSERT_EQ(hardware.Ecr(), 0x35);
    port.SetECPMode(Settings::ECPModeEPP);
    EXPECT_EQ(hardware.Ecr(), 0x95);
    EXPECT_EQ(port.GetSettings().m_ECPMode, Settings::ECPModeEPP);
    EXPECT_EQ(port.GetECPMode(), Settings::ECPModeEPP);
    EXPECT_EQ(NewAssertionFailures(), 0);
}

TEST_F(PortDetectionTest, GetEcpModeReturnsTheRecordedModeWhenHardwareChangedBehindIt) {
    PresentLptDevices(1);
    m_pc.InstallPort(0x378, sim::PortKind::Ecp);
    PortProbe port;
    port.Open(1);
    PortProbe::_outp(0x77A, 0x15); // standard mode, behind the object's back
    EXPECT_EQ(port.GetECPMode(), Settings::ECPModePS2);
    EXPECT_EQ(NewAssertionFailures(), 1);
}

TEST_F(PortDetectionTest, EcpModeCallsOnANonEcpOrClosedPortTouchNothing) {
    PresentLptDevices(1);
    m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    PortProbe port;
    const auto before = m_clock->NowMicroseconds();
    port.SetECPMode(Settings::ECPModePS2); // closed
    port.Open(1);
    port.SetECPMode(Settings::ECPModePS2); // not ECP
    EXPECT_EQ(port.GetECPMode(), Settings::ECPModeUndefined);
    EXPECT_EQ(m_clock->NowMicroseconds(), before);
    EXPECT_EQ(PortProbe::Ports()[0].m_ECPMode, Settings::ECPModeUndefined);
    EXPECT_EQ(NewAssertionFailures(), 3);
}

TEST_F(PortDetectionTest, PortPresentCountsDevicesThatExistButDoNotOpen) {
    using State = sim::SimulatedPc::LptState;
    m_pc.SetLptDevice(1, State::Present);
    m_pc.SetLptDevice(2, State::HeldElsewhere);
    m_pc.SetLptDevice(3, State::AccessDenied);
    EXPECT_TRUE(CParallelPort::PortPresent(1));
    EXPECT_FALSE(m_pc.IsLptClaimed(1));
    EXPECT_TRUE(CParallelPort::PortPresent(2));
    EXPECT_TRUE(CParallelPort::PortPresent(3));
    EXPECT_FALSE(CParallelPort::PortPresent(4));
}

} // namespace
