#include "tests/port/PortProbe.h"
#include "tests/support/ParallelExceptionCode.h"
#include "tests/support/SimulatedMachineFixture.h"

#include "platform/ErrorCodes.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class ParallelPortTest : public testing_support::SimulatedMachineFixture {
protected:
    ParallelPortTest() : m_hardware(m_pc.InstallPort(0x378, sim::PortKind::Ps2)) {
        PresentLptDevices(1);
    }

    // Opens nPort and returns the code it threw, or ERROR_SUCCESS.
    static DWORD OpenCode(CParallelPort& port, int nPort) {
        return tarvik::test::ParallelExceptionCode([&] { port.Open(nPort); });
    }

    sim::ParallelPortHardware& m_hardware;
};

TEST_F(ParallelPortTest, ANewObjectIsClosed) {
    CParallelPort port;
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.GetTimeout(), 1000u);
}

TEST_F(ParallelPortTest, OpenUsesTheTableEntryAndClaimsTheDevice) {
    CParallelPort port;
    port.Open(1);
    EXPECT_TRUE(port.IsOpen());
    EXPECT_TRUE(m_pc.IsLptClaimed(1));
    EXPECT_EQ(port.GetSettings().m_nBaseAddress, 0x378);
    port.WriteData(0x42);
    EXPECT_EQ(m_hardware.DataLatch(), 0x42);
    port.Close();
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(m_pc.IsLptClaimed(1));
}

TEST_F(ParallelPortTest, OpenOfANumberWithoutTableEntryThrowsFileNotFound) {
    CParallelPort port;
    for (int n : {0, 2, -1}) {
        m_trace.Clear();
        EXPECT_EQ(OpenCode(port, n), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        EXPECT_FALSE(port.IsOpen());
        const std::vector<std::string> expected = {
            "Could not find the parallel port, LPT" + std::to_string(n) + "\n",
            "Warning: throwing CParallelException for error 2\n"};
        EXPECT_EQ(m_trace.Lines(), expected);
    }
}

TEST_F(ParallelPortTest, OpenOfADeviceHeldElsewhereThrowsTheReasonItFailed) {
    CParallelPort port;
    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::HeldElsewhere);
    m_trace.Clear();
    EXPECT_EQ(OpenCode(port, 1), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_FALSE(port.IsOpen());
    const std::vector<std::string> expected = {
        "Failed to open parallel port, LPT1\n",
        "Warning: throwing CParallelException for error 170\n"};
    EXPECT_EQ(m_trace.Lines(), expected);

    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::AccessDenied);
    EXPECT_EQ(OpenCode(port, 1), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ParallelPortTest, OpenOnAnOpenObjectReleasesTheFirstDeviceEvenWhenTheSecondFails) {
    PresentLptDevices(2);
    m_pc.InstallPort(0x278, sim::PortKind::Ps2);
    CParallelPort port;
    port.Open(1);
    m_pc.SetLptDevice(2, sim::SimulatedPc::LptState::HeldElsewhere);
    EXPECT_EQ(OpenCode(port, 2), static_cast<DWORD>(ERROR_BUSY));
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(m_pc.IsLptClaimed(1));
}

TEST_F(ParallelPortTest, ASecondObjectCannotClaimAnOpenPort) {
    CParallelPort first;
    CParallelPort second;
    first.Open(1);
    EXPECT_EQ(OpenCode(second, 1), static_cast<DWORD>(ERROR_BUSY));
    first.Close();
    EXPECT_EQ(OpenCode(second, 1), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(ParallelPortTest, CloseOnAClosedObjectDoesNothingAndWritesNothing) {
    CParallelPort port;
    m_trace.Clear();
    port.Close();
    EXPECT_TRUE(m_trace.Lines().empty());
}

TEST_F(ParallelPortTest, DestructionReleasesTheClaim) {
    {
        CParallelPort port;
        port.Open(1);
    }
    EXPECT_FALSE(m_pc.IsLptClaimed(1));
}

TEST_F(ParallelPortTest, NoLptDeviceOpensThrowsDeviceNotAvailable) {
    PresentLptDevices(0);
    try {
        CParallelPort port;
        FAIL();
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
    }
    const std::vector<std::string> expected = {
        "No parallel ports are available to Win32, aborting !!\n",
        "Warning: throwing CParallelException for error 55\n"};
    EXPECT_EQ(m_trace.Lines(), expected);
    EXPECT_EQ(PortProbe::RefCount(), 0);
    // Detection held no device and leaves none claimed.
    EXPECT_FALSE(m_pc.IsLptClaimed(1));
}

TEST_F(ParallelPortTest, DetectionHoldsEveryOpenableDeviceAndReleasesThemAll) {
    PresentLptDevices(3);
    m_pc.SetLptDevice(2, sim::SimulatedPc::LptState::HeldElsewhere);
    CParallelPort port;
    EXPECT_EQ(m_pc.ClaimAttempts(), 3);
    for (int n = 1; n <= 3; ++n)
        EXPECT_FALSE(m_pc.IsLptClaimed(n));
    // Two devices opened, so the table may hold two entries; only one port exists.
    EXPECT_EQ(PortProbe::Ports().size(), 1u);
}

TEST_F(ParallelPortTest, RegisterOperationsOnAClosedPortTouchNothing) {
    CParallelPort port;
    const auto before = m_clock->NowMicroseconds();
    port.WriteData(0x12);
    port.WriteControl(0x12);
    EXPECT_EQ(port.ReadData(), 0);
    EXPECT_EQ(port.ReadControl(), 0);
    EXPECT_EQ(port.ReadStatus(), 0);
    const CParallelPortSettings settings = port.GetSettings();
    EXPECT_EQ(settings.m_nBaseAddress, 0);
    EXPECT_EQ(settings.m_Type, CParallelPortSettings::ParallelTypeUndefined);
    EXPECT_EQ(m_clock->NowMicroseconds(), before);
    EXPECT_EQ(NewAssertionFailures(), 6);
}

TEST_F(ParallelPortTest, DumpShowsTheHandle) {
    CParallelPort port;
    std::ostringstream out;
    port.Dump(out);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("a CParallelPort at $", 0), 0u) << text;
    EXPECT_NE(text.find("\nm_hPort = $FFFFFFFFFFFFFFFF\n"), std::string::npos) << text;
}

} // namespace

namespace {

class LptDeviceBaseTest : public testing_support::SimulatedMachineFixture {};

TEST_F(LptDeviceBaseTest, OpenDrivesThePortTheSystemTiesToTheDevice) {
    // The kernel numbers 0x278 first, while detection finds 0x378 first.
    PresentLptDevices(2);
    auto& at378 = m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    auto& at278 = m_pc.InstallPort(0x278, sim::PortKind::Spp);
    m_machine.SetLptDeviceBase(1, 0x278);
    m_machine.SetLptDeviceBase(2, 0x378);
    CParallelPort port;
    port.Open(1);
    EXPECT_EQ(port.GetSettings().m_nBaseAddress, 0x278);
    EXPECT_EQ(port.GetSettings().m_Type, CParallelPortSettings::ParallelTypeSPP);
    port.WriteData(0x5A);
    EXPECT_EQ(at278.DataLatch(), 0x5A);
    EXPECT_NE(at378.DataLatch(), 0x5A);
    port.Open(2);
    EXPECT_EQ(port.GetSettings().m_nBaseAddress, 0x378);
}

TEST_F(LptDeviceBaseTest, ADeviceTiedToAPortThatWasNotDetectedIsRefusedAndNotClaimed) {
    // Both legacy ports are in the table, but the kernel ties LPT2 to a card at 0xE800
    // that detection never found: entry 1 (0x278) must not be driven in its place.
    PresentLptDevices(2);
    m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    auto& at278 = m_pc.InstallPort(0x278, sim::PortKind::Ps2);
    m_machine.SetLptDeviceBase(2, 0xE800);
    CParallelPort port;
    const int claimsBefore = m_pc.ClaimAttempts();
    try {
        port.Open(2);
        ADD_FAILURE() << "Open drove a port it had not claimed";
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_FILE_NOT_FOUND);
    }
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(m_pc.ClaimAttempts(), claimsBefore);
    EXPECT_FALSE(m_pc.IsLptClaimed(2));
    EXPECT_TRUE(m_trace.Contains("Could not find the parallel port, LPT2\n"));
    const std::uint8_t latch = at278.DataLatch();
    port.WriteData(0x5A);
    EXPECT_EQ(at278.DataLatch(), latch);
}

TEST_F(LptDeviceBaseTest, ADeviceWithoutAReportedBaseKeepsItsNumbersEntry) {
    PresentLptDevices(2);
    m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    m_pc.InstallPort(0x278, sim::PortKind::Spp);
    CParallelPort port;
    port.Open(2);
    EXPECT_EQ(port.GetSettings().m_nBaseAddress, 0x278);
}

TEST_F(LptDeviceBaseTest, ANumberBeyondTheTableIsRefusedWhateverBaseIsReported) {
    PresentLptDevices(2);
    m_pc.InstallPort(0x378, sim::PortKind::Ps2);
    m_machine.SetLptDeviceBase(2, 0xE800); // nothing answers there
    CParallelPort port;
    EXPECT_THROW(port.Open(2), CParallelException);
    EXPECT_TRUE(m_trace.Contains("Could not find the parallel port, LPT2\n"));
}

} // namespace
