// The chip's instructions one by one, on the simulated AT90S8535 in programming mode.
#include "isp/Instructions.h"
#include "isp/PartOperations.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace isp;

// The AT90S8535's Read Lock and Fuse Bits answer, a 0 programmed: LB1, LB2, FSTRT.
constexpr BYTE kLockBit1 = 0x80;
constexpr BYTE kLockBit2 = 0x40;
constexpr BYTE kFstrt = 0x01;

class InstructionsTest : public testing_support::SimulatedMachineFixture {
protected:
    InstructionsTest() : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {
        m_rig.emplace();
        m_rig->port.Open(1);
        m_rig->link.InitialReset();
        EXPECT_TRUE(m_rig->link.ProgramEnable());
    }
    ~InstructionsTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }
    SerialLink& Link() { return m_rig->link; }
    TimingPolicy& Timing() { return m_rig->timing; }
    BYTE LockAndFuses() { return ReadLockAndFuseBits(Link()); }

    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware;
    std::optional<testing_support::EngineRig> m_rig;
};

TEST_F(InstructionsTest, SignatureIsTheAt90s8535s) {
    for (BYTE i = 0; i < 3; ++i)
        EXPECT_EQ(ReadSignatureByte(Link(), i), DefaultPart().signature[i]) << int{i};
}

TEST_F(InstructionsTest, FlashAndEepromBytesRoundTripAtTheirLastAddresses) {
    WriteFlashByte(Link(), 8191, 0x5A);
    Timing().FlashWriteWait(Link(), 8191, 0x5A);
    WriteFlashByte(Link(), 8190, 0xA5);
    Timing().FlashWriteWait(Link(), 8190, 0xA5);
    EXPECT_EQ(ReadFlashByte(Link(), 8191), 0x5A);
    EXPECT_EQ(ReadFlashByte(Link(), 8190), 0xA5);
    EXPECT_EQ(m_adapter.Chip().Contents().flash[8191], 0x5A);

    WriteEepromByte(Link(), DefaultPart().nEepromBytes - 1, 0x3C);
    Timing().EepromWriteWait(Link(), DefaultPart().nEepromBytes - 1, 0x3C);
    EXPECT_EQ(ReadEepromByte(Link(), DefaultPart().nEepromBytes - 1), 0x3C);
    EXPECT_EQ(m_adapter.Chip().Contents().eeprom[DefaultPart().nEepromBytes - 1], 0x3C);
    EXPECT_EQ(ReadEepromByte(Link(), 0), 0xFF);
}

TEST_F(InstructionsTest, LockAndFuseWritesShowInTheirReadBack) {
    const BYTE fresh = LockAndFuses();
    EXPECT_EQ(fresh & (kLockBit1 | kLockBit2), kLockBit1 | kLockBit2);

    WriteFstrt(Link(), TRUE);
    Timing().FuseWriteWait(Link());
    EXPECT_EQ(LockAndFuses() & kFstrt, 0);

    WriteLockBits(Link(), LockModeSecondByte(DefaultPart(), 2));
    Timing().LockBitsWait(Link());
    EXPECT_EQ(LockAndFuses() & kLockBit1, 0);
    EXPECT_NE(LockAndFuses() & kLockBit2, 0);

    ChipErase(Link());
    Timing().ChipEraseWait(Link());
    Link().InitialReset(); // the chip takes nothing more before a RESET pulse
    ASSERT_TRUE(Link().ProgramEnable());
    EXPECT_EQ(LockAndFuses() & (kLockBit1 | kLockBit2), kLockBit1 | kLockBit2)
        << "an erase clears the lock bits";
}

} // namespace
