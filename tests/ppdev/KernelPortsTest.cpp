// The kernel's list of parallel ports, and the addresses the real machine reports from it.
#include "tests/ppdev/StandInFixture.h"

#include "platform/KernelPorts.h"
#include "platform/Machine.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct BaseAddrCase {
    const char* text;
    std::optional<std::pair<int, int>> expected;
};

class ParseBaseAddrTest : public ::testing::TestWithParam<BaseAddrCase> {};

TEST_P(ParseBaseAddrTest, ReadsTwoDecimalAddresses) {
    const auto port = platform::ParseBaseAddr(3, GetParam().text);
    ASSERT_EQ(port.has_value(), GetParam().expected.has_value()) << GetParam().text;
    if (port) {
        EXPECT_EQ(port->number, 3);
        EXPECT_EQ(port->base, GetParam().expected->first);
        EXPECT_EQ(port->baseHigh, GetParam().expected->second);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseBaseAddrTest,
    ::testing::Values(
        BaseAddrCase{"888\t1912\n", std::pair{0x378, 0x778}},
        BaseAddrCase{"53264\t53248\n", std::pair{0xD010, 0xD000}},
        BaseAddrCase{" 632 \t 1656  \n", std::pair{0x278, 0x678}},
        BaseAddrCase{"888\n", std::pair{0x378, 0}},
        BaseAddrCase{"65535\t0\n", std::pair{0xFFFF, 0}}, BaseAddrCase{"", std::nullopt},
        BaseAddrCase{"\n", std::nullopt}, BaseAddrCase{"0\t0\n", std::nullopt},
        BaseAddrCase{"0x378\t0x778\n", std::nullopt}, BaseAddrCase{"65536\t0\n", std::nullopt},
        BaseAddrCase{"888\t70000\n", std::nullopt}, BaseAddrCase{"888\t1912\t5\n", std::nullopt},
        BaseAddrCase{"888,1912\n", std::nullopt}, BaseAddrCase{"-888\t1912\n", std::nullopt},
        BaseAddrCase{"4294968184\t0\n", std::nullopt}));

class KernelPortsTest : public testing_support::StandInTest {};

TEST_F(KernelPortsTest, ReportedBasesFollowTheKernelsNumberingAcrossGaps) {
    SetScene("parport3=spp@0x3BC;parport0=ps2@0x378;parport2=ecp@0xD010/0xD000;"
             "parport1=noport;parport5=nodriver");
    EXPECT_EQ(
        platform::RealMachine().ReportedPorts(),
        (std::vector<platform::ReportedPort>{{0x378, 0x778}, {0xD010, 0xD000}, {0x3BC, 0x7BC}}));

    const auto ecp = platform::ReadKernelPort(2);
    ASSERT_TRUE(ecp.has_value());
    EXPECT_EQ(ecp->base, 0xD010);
    EXPECT_EQ(ecp->baseHigh, 0xD000);
    EXPECT_TRUE(platform::KernelPortExists(0));
    EXPECT_FALSE(platform::KernelPortExists(1));
}

TEST_F(KernelPortsTest, AMachineWithoutPortsReportsNone) {
    SetScene("");
    EXPECT_TRUE(platform::RealMachine().ReportedPorts().empty());
    EXPECT_TRUE(platform::RealMachine().ExaminePorts().empty());
}

// What the start-up report lists: each port with what opening and claiming it finds.
TEST_F(KernelPortsTest, EachPortIsExaminedForWhatKeepsItFromUse) {
    using platform::PortProblem;
    struct Expected {
        int number;
        PortProblem problem;
        const char* holder;
    };
    struct Case {
        const char* scene;
        std::vector<Expected> findings;
    };
    const Case cases[] = {
        {"parport0=spp@0x378,held;parport1=ps2@0x278,denied;parport2=ecp@0xD010/0xD000,nonode;"
         "parport3=noport;parport4=nodriver;parport6=spp@0x3BC",
         {{0, PortProblem::HeldElsewhere, "lp"},
          {1, PortProblem::NoPermission, ""},
          {2, PortProblem::NoNode, ""},
          {3, PortProblem::NoPortBehind, ""},
          {4, PortProblem::NoPpdevDriver, ""},
          {6, PortProblem::None, ""}}},
        // Without ppdev the kernel makes no nodes: that, not the node, is what to mend.
        {"noppdev;parport0=spp@0x378,nonode", {{0, PortProblem::NoPpdevDriver, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        SetScene(c.scene);
        const std::vector<platform::PortFinding> found = platform::RealMachine().ExaminePorts();
        ASSERT_EQ(found.size(), c.findings.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].number, c.findings[i].number);
            EXPECT_EQ(found[i].problem, c.findings[i].problem) << "parport" << found[i].number;
            EXPECT_EQ(found[i].holder, c.findings[i].holder);
        }
        EXPECT_EQ(Counters().openNodes, 0u) << "a node was left open";
        EXPECT_EQ(Counters().claims, Counters().releases) << "a claim was kept";
    }
}

} // namespace
