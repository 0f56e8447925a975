// Claims of LPTn on ppdev, through the real open and ioctl calls that the stand-in serves.
#include "tests/ppdev/StandInFixture.h"

#include "platform/ErrorCodes.h"
#include "platform/Machine.h"
#include "port/ParallelPort.h"

#include <gtest/gtest.h>

namespace {

using testing_support::StandInTest;

platform::Machine& Pc() {
    return platform::RealMachine();
}

struct FailedClaim {
    const char* what;
    const char* scene;
    int lpt;
    DWORD code;
    bool present; // what PortPresent says
    const char* log;
};

class FailedClaimTest : public StandInTest, public ::testing::WithParamInterface<FailedClaim> {};

TEST_P(FailedClaimTest, SetsTheTrueReasonAndTouchesNoRegister) {
    const FailedClaim& c = GetParam();
    SetScene(c.scene);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Pc().OpenLptDevice(c.lpt), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), c.code);
    EXPECT_EQ(Log(), c.log);

    EXPECT_EQ(CParallelPort::PortPresent(c.lpt), c.present ? TRUE : FALSE);

    const TarvikPpdevCounters counters = Counters();
    EXPECT_EQ(counters.registerRequests, 0u);
    EXPECT_EQ(counters.unclaimedRequests, 0u);
    EXPECT_EQ(counters.openNodes, 0u) << "a failed claim left its node open";
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, FailedClaimTest,
    ::testing::Values(
        FailedClaim{"NoNode", "", 1, ERROR_FILE_NOT_FOUND, false, "open /dev/parport0 ENOENT\n"},
        FailedClaim{"NoNodeForLpt2", "parport0=ps2@0x378", 2, ERROR_FILE_NOT_FOUND, false,
                    "open /dev/parport1 ENOENT\n"},
        FailedClaim{"NoPermission", "parport0=ps2@0x378,denied", 1, ERROR_ACCESS_DENIED, true,
                    "open /dev/parport0 EACCES\n"},
        FailedClaim{"HeldByAnotherDriver", "parport0=ps2@0x378,held", 1, ERROR_BUSY, true,
                    "open /dev/parport0\nPPEXCL 0\nPPCLAIM 0 ENXIO\nclose 0\n"},
        FailedClaim{"NoPortBehindTheNode", "parport0=noport", 1, ERROR_FILE_NOT_FOUND, false,
                    "open /dev/parport0\nPPEXCL 0\nPPCLAIM 0 ENXIO\nclose 0\n"},
        FailedClaim{"NoDriverBehindTheNode", "parport0=nodriver", 1, ERROR_FILE_NOT_FOUND, false,
                    "open /dev/parport0 ENXIO\n"}),
    [](const auto& info) { return std::string(info.param.what); });

class PpdevClaimTest : public StandInTest {};

TEST_F(PpdevClaimTest, ClaimsExclusivelyAndCloseReleases) {
    SetScene("parport0=ps2@0x378");

    HANDLE claim = Pc().OpenLptDevice(1);
    ASSERT_NE(claim, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Log(), "open /dev/parport0\nPPEXCL 0\nPPCLAIM 0\n");

    // The exclusive registration keeps every other claim out, our own second one included.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Pc().OpenLptDevice(1), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_BUSY);
    EXPECT_TRUE(CParallelPort::PortPresent(1));

    ClearLog();
    EXPECT_TRUE(Pc().CloseLptDevice(claim));
    EXPECT_EQ(Log(), "PPRELEASE 0\nclose 0\n");
    EXPECT_EQ(Counters().openNodes, 0u);

    HANDLE again = Pc().OpenLptDevice(1);
    EXPECT_NE(again, INVALID_HANDLE_VALUE) << "the port stayed held after its release";
    EXPECT_TRUE(Pc().CloseLptDevice(again));
}

TEST_F(PpdevClaimTest, CloseRefusesWhatIsNotAClaim) {
    SetScene("parport0=ps2@0x378");
    HANDLE claim = Pc().OpenLptDevice(1);
    ASSERT_NE(claim, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Pc().CloseLptDevice(claim));

    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Pc().CloseLptDevice(claim));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    int notAClaim = 0;
    EXPECT_FALSE(Pc().CloseLptDevice(&notAClaim));
    EXPECT_FALSE(Pc().CloseLptDevice(INVALID_HANDLE_VALUE));
}

TEST_F(PpdevClaimTest, LptNumbersBeyondTheKernelsPortsOpenNoNode) {
    SetScene("parport0=ps2@0x378");
    for (int lpt : {0, -1, 17}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(Pc().OpenLptDevice(lpt), INVALID_HANDLE_VALUE) << lpt;
        EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND) << lpt;
    }
    EXPECT_EQ(Counters().nodeOpens, 0u);
}

// What the user reads when Open fails: the exception carries the claim's own reason.
struct OpenFailure {
    const char* what;
    const char* scene;
    DWORD code;
    const char* text;
};

class OpenFailureTest : public StandInTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(OpenFailureTest, ThrowsTheClaimsReason) {
    const OpenFailure& c = GetParam();
    SetScene("parport0=ps2@0x378;parport1=ps2@0x278");
    CParallelPort port;

    // The second port becomes unusable after detection, as when the user starts a printer
    // driver or changes the node's group in the meantime.
    SetScene(c.scene);
    try {
        port.Open(2);
        FAIL() << "Open succeeded";
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.text);
    }
    EXPECT_FALSE(port.IsOpen());
    EXPECT_TRUE(m_trace.Contains("Failed to open parallel port, LPT2\n"));

    port.Open(1);
    EXPECT_TRUE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, OpenFailureTest,
    ::testing::Values(OpenFailure{"Held", "parport0=ps2@0x378;parport1=ps2@0x278,held", ERROR_BUSY,
                                  "The requested resource is in use."},
                      OpenFailure{"Denied", "parport0=ps2@0x378;parport1=ps2@0x278,denied",
                                  ERROR_ACCESS_DENIED, "Access is denied."},
                      OpenFailure{"Gone", "parport0=ps2@0x378", ERROR_FILE_NOT_FOUND,
                                  "The system cannot find the file specified."}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
