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
}

} // namespace
