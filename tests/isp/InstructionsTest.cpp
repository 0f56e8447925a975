// The chip's instructions one by one, on the simulated AT90S8535 in programming mode.
#include "isp/Instructions.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace isp;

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
        EXPECT_EQ(ReadSignatureByte(Link(), i), at90s8535::kSignature[i]) << int{i};
}

TEST_F(InstructionsTest, FlashAndEepromBytesRoundTripAtTheirLastAddresses) {
    WriteFlashByte(Link(), 8191, 0x5A);
    Timing().FlashWriteWait(Link(), 8191, 0x5A);
    WriteFlashByte(Link(), 8190, 0xA5);
    Timing().FlashWriteWait(Link(), 8190, 0xA5);
    EXPECT_EQ(ReadFlashByte(Link(), 8191), 0x5A);
    EXPECT_EQ(ReadFlashByte(Link(), 8190), 0xA5);
    EXPECT_EQ(m_adapter.Chip().Contents().flash[8191], 0x5A);

    WriteEepromByte(Link(), at90s8535::kEepromBytes - 1, 0x3C);
    Timing().EepromWriteWait(Link(), at90s8535::kEepromBytes - 1, 0x3C);
    EXPECT_EQ(ReadEepromByte(Link(), at90s8535::kEepromBytes - 1), 0x3C);
    EXPECT_EQ(m_adapter.Chip().Contents().eeprom[at90s8535::kEepromBytes - 1], 0x3C);
    EXPECT_EQ(ReadEepromByte(Link(), 0), 0xFF);
}

TEST_F(InstructionsTest, LockAndFuseWritesShowInTheirReadBack) {
    const BYTE fresh = LockAndFuses();
    EXPECT_EQ(fresh & (at90s8535::kLockBit1 | at90s8535::kLockBit2),
              at90s8535::kLockBit1 | at90s8535::kLockBit2);

    WriteFstrt(Link(), TRUE);
    Timing().FuseWriteWait(Link());
    EXPECT_EQ(LockAndFuses() & at90s8535::kFstrt, 0);

    WriteLockBits(Link(), at90s8535::kLockMode2);
    Timing().LockBitsWait(Link());
    EXPECT_EQ(LockAndFuses() & at90s8535::kLockBit1, 0);
    EXPECT_NE(LockAndFuses() & at90s8535::kLockBit2, 0);

    ChipErase(Link());
    Timing().ChipEraseWait(Link());
    Link().InitialReset(); // the chip takes nothing more before a RESET pulse
    ASSERT_TRUE(Link().ProgramEnable());
    EXPECT_EQ(LockAndFuses() & (at90s8535::kLockBit1 | at90s8535::kLockBit2),
              at90s8535::kLockBit1 | at90s8535::kLockBit2)
        << "an erase clears the lock bits";
}

} // namespace
