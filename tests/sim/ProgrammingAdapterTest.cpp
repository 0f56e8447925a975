// The adapter's wiring between the port's connector and the chip, and its line faults.
#include "ChipFixture.h"

namespace {

using testing_support::ChipFixture;
using testing_support::Frame;
using MisoFault = sim::ProgrammingAdapter::MisoFault;

constexpr std::uint16_t kData = 0x378;
constexpr std::uint16_t kStatus = 0x379;
constexpr std::uint16_t kControl = 0x37A;

using AdapterTest = ChipFixture;

TEST_F(AdapterTest, ChipLinesFollowTheRawRegistersWithTheStrobeInversion) {
    struct Case {
        std::uint8_t data;
        std::uint8_t control;
        bool sck, reset, mosi;
    };
    for (const Case& c :
         {Case{0x00, 0x01, false, false, false}, Case{0x01, 0x01, true, false, false},
          Case{0x02, 0x00, false, true, true}, Case{0xFC, 0x0E, false, false, true},
          Case{0x03, 0xFF, true, true, false}}) {
        SCOPED_TRACE(int{c.data});
        m_pc.Io().Write(kData, c.data);
        m_pc.Io().Write(kControl, c.control);
        EXPECT_EQ(m_adapter.Sck(), c.sck);
        EXPECT_EQ(m_adapter.Reset(), c.reset);
        EXPECT_EQ(m_adapter.Mosi(), c.mosi);
    }
}

TEST_F(AdapterTest, MisoDrivesAckAndTheOtherStatusLinesReadHigh) {
    // Nothing drives MISO before programming: ACK high, BUSY high (raw bit 7 clear).
    EXPECT_EQ(m_pc.Io().Read(kStatus), 0x7F);
    EnterProgramming();
    // The echo of the enable's last byte (0x00) is on MISO now.
    EXPECT_FALSE(Chip().Miso());
    EXPECT_EQ(m_pc.Io().Read(kStatus), 0x3F);
}

TEST_F(AdapterTest, EmptySocketReadsAllOnesAndTheChipSeesNothing) {
    m_adapter.SetChipPresent(false);
    m_host.ResetForProgramming();
    EXPECT_EQ(m_host.Transfer({0xAC, 0x53, 0x00, 0x00}), (Frame{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
    EXPECT_FALSE(Chip().InProgrammingMode());

    m_adapter.SetChipPresent(true); // powers up with RESET and SCK low
    Sleep(21);
    EXPECT_TRUE(m_host.Enable());
}

// A socket on a schedule: the chip is there only in its spans, noticed at the port's next
// access; a chip taken out in programming mode loses it, and one put back answers again.
TEST_F(AdapterTest, AScheduledSocketFillsAndEmptiesWithTheClock) {
    m_adapter.SetSocketSchedule(
        sim::SocketSchedule({{false, 1000}, {true, 2000}, {false, 500}, {true, 1000}}),
        GetTickCount());
    m_host.ResetForProgramming();
    EXPECT_FALSE(m_adapter.ChipPresent());
    EXPECT_EQ(m_host.Transfer({0xAC, 0x53, 0x00, 0x00}), (Frame{0xFF, 0xFF, 0xFF, 0xFF}));

    m_clock->Advance(1'000'000); // at 1 s the chip is in
    m_host.ResetForProgramming();
    EXPECT_TRUE(m_adapter.ChipPresent());
    Sleep(21);
    EXPECT_TRUE(m_host.Enable());

    m_clock->Advance(2'000'000); // at 3 s it is out again, in the middle of programming
    m_pc.Io().Read(kStatus);
    EXPECT_FALSE(m_adapter.ChipPresent());
    EXPECT_FALSE(Chip().InProgrammingMode());

    m_clock->Advance(500'000); // at 3.5 s it is back for good
    m_host.ResetForProgramming();
    Sleep(21);
    EXPECT_TRUE(m_host.Enable());
    m_clock->Advance(3'600'000'000);
    m_pc.Io().Read(kStatus);
    EXPECT_TRUE(m_adapter.ChipPresent());
}

TEST_F(AdapterTest, StuckMisoHidesTheChipsAnswers) {
    struct Case {
        MisoFault fault;
        std::uint8_t reads;
    };
    for (const Case& c : {Case{MisoFault::StuckLow, 0x00}, Case{MisoFault::StuckHigh, 0xFF}}) {
        m_adapter.SetMisoFault(c.fault);
        m_host.ResetForProgramming();
        EXPECT_EQ(m_host.Transfer({0xAC, 0x53, 0x00, 0x00}),
                  (Frame{c.reads, c.reads, c.reads, c.reads}));
        EXPECT_TRUE(Chip().InProgrammingMode()); // the chip itself heard the enable
        EXPECT_EQ(m_host.ReadSignature(0), c.reads);
        m_host.SetReset(true);
    }
}

class Ps2AdapterTest : public ChipFixture {
protected:
    Ps2AdapterTest() : ChipFixture(sim::PortKind::Ps2) {}
};

TEST_F(Ps2AdapterTest, DataLinesTurnedToInputsFloatHighAndReleaseTheChip) {
    EnterProgramming();
    m_pc.Io().Write(kControl, static_cast<std::uint8_t>(m_pc.Io().Read(kControl) | 0x20));
    EXPECT_TRUE(m_adapter.Sck());
    EXPECT_TRUE(m_adapter.Reset());
    EXPECT_FALSE(Chip().InProgrammingMode());
    EXPECT_EQ(m_pc.Io().Read(kData), 0xFF);
}

// An STK200 dongle: D4, D5 and D7 carry SCK, MOSI and RESET through a buffer that D2 and
// D3 enable when low. Disabled, the chip's inputs float high and so does ACK; enabled, the
// lines pass and MISO comes back on ACK.
TEST_F(AdapterTest, Stk200BuffersPassTheLinesOnlyWhileBothEnablesAreLow) {
    sim::CableWiring stk200;
    stk200.name = "stk200";
    stk200.reset = {9};
    stk200.sck = {6};
    stk200.mosi = {7};
    stk200.miso = {10};
    stk200.bufferEnable = {4, 5};
    m_adapter.SetWiring(stk200);
    struct Case {
        std::uint8_t data;
        bool enabled;
        bool sck, reset, mosi;
    };
    for (const Case& c :
         {Case{0x0C, false, true, true, true}, Case{0x04, false, true, true, true},
          Case{0x08, false, true, true, true}, Case{0x00, true, false, false, false},
          Case{0x90, true, true, true, false}, Case{0xAC, false, true, true, true}}) {
        SCOPED_TRACE(int{c.data});
        m_pc.Io().Write(kData, c.data);
        EXPECT_EQ(m_adapter.BuffersEnabled(), c.enabled);
        EXPECT_EQ(m_adapter.Sck(), c.sck);
        EXPECT_EQ(m_adapter.Reset(), c.reset);
        EXPECT_EQ(m_adapter.Mosi(), c.mosi);
    }
    // Into programming mode by hand through the buffer: SCK low, a RESET pulse, the enable.
    m_pc.Io().Write(kData, 0x80);
    m_pc.Io().Write(kData, 0x00);
    Sleep(21);
    const auto bit = [&](bool mosi) {
        m_pc.Io().Write(kData, mosi ? 0x20 : 0x00);
        const bool miso = (m_pc.Io().Read(kStatus) & 0x40) != 0;
        m_pc.Io().Write(kData, mosi ? 0x30 : 0x10);
        m_pc.Io().Write(kData, mosi ? 0x20 : 0x00);
        return miso;
    };
    std::uint8_t echo = 0;
    for (int i = 0; i < 32; ++i) {
        const bool miso = bit(((0xAC530000u >> (31 - i)) & 1u) != 0);
        if (i >= 16 && i < 24)
            echo = static_cast<std::uint8_t>((echo << 1) | (miso ? 1 : 0));
    }
    EXPECT_EQ(echo, 0x53);
    EXPECT_TRUE(Chip().InProgrammingMode());
    // The enables high again: MISO no longer reaches ACK, whatever the chip drives.
    m_pc.Io().Write(kData, 0x0C);
    EXPECT_EQ(m_pc.Io().Read(kStatus) & 0x40, 0x40);
}

} // namespace
