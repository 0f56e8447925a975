// The driver back end: register access through ppdev requests on claimed ports.
#include "tests/ppdev/StandInFixture.h"

#include "platform/ErrorCodes.h"
#include "platform/Machine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using testing_support::StandInTest;

platform::Machine& Pc() {
    return platform::RealMachine();
}

class PpdevBackendTest : public StandInTest {
protected:
    // Claims LPTn of the scene and loads the back end.
    void Claim(const std::string& scene, int lpt = 1) {
        SetScene(scene);
        m_claim = Pc().OpenLptDevice(lpt);
        ASSERT_NE(m_claim, INVALID_HANDLE_VALUE) << "LPT" << lpt << " of " << scene;
        m_backend = Pc().LoadDriverBackend();
        ASSERT_NE(m_backend, nullptr);
    }

    void TearDown() override {
        if (m_claim != INVALID_HANDLE_VALUE)
            Pc().CloseLptDevice(m_claim);
        StandInTest::TearDown();
    }

    unsigned Requests() const { return Counters().registerRequests; }

    HANDLE m_claim = INVALID_HANDLE_VALUE;
    std::unique_ptr<platform::IoBackend> m_backend;
};

TEST_F(PpdevBackendTest, IsNotLoadedWhenTheKernelHasNoPpdev) {
    SetScene("noppdev;parport0=ps2@0x378");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Pc().LoadDriverBackend(), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NO_SUCH_DEVICE);

    SetScene("parport0=ps2@0x378");
    const auto backend = Pc().LoadDriverBackend();
    ASSERT_NE(backend, nullptr);
    EXPECT_STREQ(backend->Description(), "ppdev");
}

TEST_F(PpdevBackendTest, DataAndStatusReachTheClaimedPortRaw) {
    Claim("parport0=ps2@0x378");
    m_backend->Out(0x378, 0x5A);
    EXPECT_EQ(Hardware(0, kTarvikDataLatch), 0x5A);
    EXPECT_EQ(m_backend->In(0x378), 0x5A);

    // Nothing on the connector: every status line is high, so BUSY reads 0 in the raw
    // register; the back end must not undo that inversion, the port layer does.
    const int status = m_backend->In(0x379);
    EXPECT_EQ(status, Hardware(0, kTarvikStatus));
    EXPECT_EQ(status & 0xF8, 0x78);
}

TEST_F(PpdevBackendTest, FreshClaimFindsTheKernelsStartState) {
    Claim("parport0=ps2@0x378");
    EXPECT_EQ(Hardware(0, kTarvikControl), 0x0C);
    EXPECT_EQ(m_backend->In(0x37A), 0x0C);

    // Left with the data lines as inputs, the next claim still starts forward: the kernel
    // gives every new registration its own start state, and so does the shadow.
    m_backend->Out(0x37A, 0x24);
    ASSERT_EQ(Hardware(0, kTarvikDataDriven), 0);
    ASSERT_TRUE(Pc().CloseLptDevice(m_claim));
    m_claim = Pc().OpenLptDevice(1);
    ASSERT_NE(m_claim, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Hardware(0, kTarvikDataDriven), 1);
    EXPECT_EQ(m_backend->In(0x37A), 0x0C);
}

TEST_F(PpdevBackendTest, ControlLinesGoThroughAndTheOtherBitsReadBackAsWritten) {
    Claim("parport0=ps2@0x378");
    m_backend->Out(0x37A, 0x05);
    EXPECT_EQ(Hardware(0, kTarvikControl), 0x05);
    EXPECT_EQ(m_backend->In(0x37A), 0x05);

    // ppdev writes neither the interrupt enable nor bits 6 and 7; a read-modify-write of the
    // register must still see what was written there.
    m_backend->Out(0x37A, 0xDA);
    EXPECT_EQ(Hardware(0, kTarvikControl), 0x0A);
    EXPECT_EQ(m_backend->In(0x37A), 0xDA);
}

struct Direction {
    const char* kind;
    bool turnsAround;
};

class DirectionTest : public PpdevBackendTest, public ::testing::WithParamInterface<Direction> {};

TEST_P(DirectionTest, TheDirectionBitWorksBothWaysWhereThePortHasIt) {
    Claim(std::string("parport0=") + GetParam().kind + "@0x378");
    m_backend->Out(0x378, 0x55);

    m_backend->Out(0x37A, 0x24);
    EXPECT_EQ(m_backend->In(0x37A), 0x24);
    if (GetParam().turnsAround) {
        EXPECT_EQ(Hardware(0, kTarvikDataDriven), 0);
        EXPECT_EQ(m_backend->In(0x378), 0xFF) << "open data lines read high";
    } else {
        EXPECT_EQ(Hardware(0, kTarvikDataDriven), 1);
        EXPECT_EQ(m_backend->In(0x378), 0x55);
    }

    m_backend->Out(0x37A, 0x04);
    EXPECT_EQ(Hardware(0, kTarvikDataDriven), 1);
    EXPECT_EQ(m_backend->In(0x378), 0x55);
    EXPECT_EQ(Hardware(0, kTarvikControl), 0x04);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DirectionTest,
                         ::testing::Values(Direction{"spp", false}, Direction{"ps2", true},
                                           Direction{"ecp", true}),
                         [](const auto& info) { return std::string(info.param.kind); });

TEST_F(PpdevBackendTest, RegistersPpdevCannotReachReadAsAbsentAndKeepTheirContents) {
    Claim("parport0=ecp@0x378");
    const int ecr = Hardware(0, kTarvikEcr);
    const unsigned before = Requests();

    EXPECT_EQ(m_backend->In(0x37B), 0xFF); // EPP address register
    EXPECT_EQ(m_backend->In(0x37C), 0xFF); // EPP data
    EXPECT_EQ(m_backend->In(0x77A), 0xFF); // ECR
    m_backend->Out(0x77A, 0x94);
    m_backend->Out(0x37B, 0x55);
    m_backend->Out(0x379, 0x01); // ppdev has no status write

    EXPECT_EQ(Requests(), before) << "a register ppdev cannot reach was asked for";
    EXPECT_EQ(Hardware(0, kTarvikEcr), ecr);
}

TEST_F(PpdevBackendTest, OnlyClaimedPortsAnswer) {
    Claim("parport0=ps2@0x378;parport1=ps2@0xD010/0xD000", 2);
    const unsigned before = Requests();
    EXPECT_EQ(m_backend->In(0x378), 0xFF);
    m_backend->Out(0x378, 0x12);
    EXPECT_EQ(Requests(), before);
    EXPECT_EQ(Hardware(0, kTarvikDataLatch), 0x00);

    m_backend->Out(0xD010, 0xA5);
    EXPECT_EQ(Hardware(1, kTarvikDataLatch), 0xA5);
    EXPECT_EQ(m_backend->In(0xD010), 0xA5);

    ASSERT_TRUE(Pc().CloseLptDevice(m_claim));
    m_claim = INVALID_HANDLE_VALUE;
    const unsigned released = Requests();
    EXPECT_EQ(m_backend->In(0xD010), 0xFF);
    m_backend->Out(0xD010, 0x00);
    EXPECT_EQ(Requests(), released);
    EXPECT_EQ(Hardware(1, kTarvikDataLatch), 0xA5);
}

TEST_F(PpdevBackendTest, EveryAccessIsOneRequest) {
    Claim("parport0=ps2@0x378");
    const unsigned before = Requests();
    m_backend->Out(0x378, 1);
    m_backend->In(0x378);
    m_backend->In(0x379);
    m_backend->In(0x37A);
    m_backend->Out(0x37A, 0x01);
    EXPECT_EQ(Requests() - before, 5u);
    m_backend->Out(0x37A, 0x21); // turning the data lines around takes PPDATADIR as well
    EXPECT_EQ(Requests() - before, 7u);
}

} // namespace
