// Port detection on the real machine through ppdev: which ports the table gets, of what
// kind, when only the data, status and control registers can be reached.
#include "tests/ppdev/StandInFixture.h"

#include "platform/ErrorCodes.h"
#include "port/ParallelPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Settings = CParallelPortSettings;

struct Entry {
    WORD base;
    Settings::PortType type;
    bool operator==(const Entry&) const = default;
};

void PrintTo(const Entry& e, std::ostream* os) {
    *os << "{0x" << std::hex << e.base << ", type " << std::dec << e.type << "}";
}

struct Machine {
    const char* what;
    const char* scene;
    std::vector<Entry> table;
};

class PpdevDetectionTest : public testing_support::StandInTest,
                           public ::testing::WithParamInterface<Machine> {
protected:
    // The table as the port object shows it: LPT1, LPT2, ... until one has no entry.
    static std::vector<Entry> Table(CParallelPort& port) {
        std::vector<Entry> table;
        for (int lpt = 1; lpt <= 3; ++lpt) {
            try {
                port.Open(lpt);
            } catch (const CParallelException& e) {
                if (e.m_dwError == ERROR_FILE_NOT_FOUND)
                    break;
                throw;
            }
            const Settings settings = port.GetSettings();
            EXPECT_EQ(settings.m_ECPMode, Settings::ECPModeUndefined);
            table.push_back({settings.m_nBaseAddress, settings.m_Type});
            port.Close();
        }
        return table;
    }
};

TEST_P(PpdevDetectionTest, FindsTheClaimedPorts) {
    SetScene(GetParam().scene);
    CParallelPort port;
    EXPECT_EQ(Table(port), GetParam().table);
    EXPECT_EQ(Counters().unclaimedRequests, 0u) << "a probe reached a port before its claim";
    EXPECT_EQ(Counters().openNodes, 0u);
}

constexpr auto kSpp = Settings::ParallelTypeSPP;
constexpr auto kPs2 = Settings::ParallelTypePS2;

INSTANTIATE_TEST_SUITE_P(
    Machines, PpdevDetectionTest,
    ::testing::Values(
        // ppdev cannot reach the ECR or the EPP registers, so such ports pass as PS/2.
        Machine{"LegacyPorts",
                "parport0=ecp@0x378,adapter;parport1=epp@0x278",
                {{0x378, kPs2}, {0x278, kPs2}}},
        Machine{"OutputOnlyPort", "parport0=spp@0x3BC", {{0x3BC, kSpp}}},
        Machine{"PciCardAlone", "parport0=ps2@0xD010/0xD000", {{0xD010, kPs2}}},
        Machine{"PciCardAfterTheLegacyPorts",
                "parport0=ps2@0x378;parport1=ps2@0x278;parport2=spp@0xE800",
                {{0x378, kPs2}, {0x278, kPs2}, {0xE800, kSpp}}},
        // LPTn is parport(n-1): the kernel's order wins over the order of detection.
        Machine{"KernelOrderDiffersFromTheLegacyOrder",
                "parport0=spp@0x278;parport1=ps2@0x378",
                {{0x278, kSpp}, {0x378, kPs2}}},
        // Only two devices open, so the table stops at two although three ports answer.
        Machine{"HeldPortBoundsTheTable",
                "parport0=ps2@0x378;parport1=ps2@0xD010;parport2=ps2@0x278,held",
                {{0x378, kPs2}, {0xD010, kPs2}}}),
    [](const auto& info) { return std::string(info.param.what); });

class PpdevStartTest : public testing_support::StandInTest {};

TEST_F(PpdevStartTest, LptOneDrivesTheRegistersOfParportZero) {
    SetScene("parport0=ps2@0x278;parport1=ps2@0x378");
    CParallelPort port;
    port.Open(1);
    port.WriteData(0xA5);
    EXPECT_EQ(Hardware(0, kTarvikDataLatch), 0xA5);
    EXPECT_NE(Hardware(1, kTarvikDataLatch), 0xA5);
    EXPECT_EQ(Counters().unclaimedRequests, 0u);
}

TEST_F(PpdevStartTest, NoUsableNodeMeansNoPortForTheProgram) {
    SetScene("parport0=ps2@0x378,denied;parport1=ps2@0x278,held");
    try {
        CParallelPort port;
        FAIL() << "construction succeeded";
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_DEV_NOT_EXIST);
    }
    EXPECT_EQ(Counters().registerRequests, 0u);
}

TEST_F(PpdevStartTest, WithoutPpdevTheStartFailsWithItsReason) {
    SetScene("noppdev;parport0=ps2@0x378");
    try {
        CParallelPort port;
        FAIL() << "construction succeeded";
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, ERROR_NO_SUCH_DEVICE);
        EXPECT_EQ(e.GetErrorMessage(), "A device which does not exist was specified.");
    }
    EXPECT_EQ(Counters().nodeOpens, 0u);
}

TEST_F(PpdevStartTest, WithoutRawIoTheDriverBackEndIsChosen) {
    SetScene("parport0=ps2@0x378");
    CParallelPort port;
    EXPECT_TRUE(m_trace.Contains("ioperm: raw I/O is not permitted (Operation not permitted), "
                                 "using ppdev\n"));
    port.Open(1);
    const unsigned before = Counters().registerRequests;
    port.WriteData(0x3C);
    EXPECT_EQ(port.ReadData(), 0x3C);
    EXPECT_EQ(Counters().registerRequests - before, 2u);
}

} // namespace
