// The engine on every cable of the table: the simulated adapter wired as the row, the link
// driven through the same row, and an erase, program and verify that leave the image in
// the chip. A link on one cable and a chip on another never
// reach programming mode, and a buffered cable reaches the chip only while its
// buffer-enable pins are low.
#include "isp/Adapters.h"
#include "platform/startup/SimulatedAdapterWiring.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testing_support::EngineRig;

class AdapterRunTest : public testing_support::SimulatedMachineFixture {
protected:
    AdapterRunTest() : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {}
    ~AdapterRunTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }
    EngineRig& Rig() {
        if (!m_rig) {
            m_rig.emplace();
            m_rig->nDelayBit = 0; // the bit clock as fast as the port: the order is tested
        }
        return *m_rig;
    }
    void WireChip(const isp::Adapter& row) {
        platform::WireSimulatedAdapter(m_adapter, row.name, row.wiring);
    }
    static const isp::Adapter& Row(const char* name) {
        const isp::Adapter* row = isp::AdapterCatalogue().Find(name);
        EXPECT_NE(row, nullptr) << name;
        return row != nullptr ? *row : isp::DefaultAdapter();
    }

    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware;
    std::optional<EngineRig> m_rig;
};

TEST_F(AdapterRunTest, EraseProgramVerifyWriteTheImageThroughEveryCableOfTheTable) {
    for (const isp::Adapter& row : isp::AdapterTable()) {
        SCOPED_TRACE(row.name);
        m_adapter.Chip().Memory().SetContents({}); // a chip full of zeros: needs the erase
        WireChip(row);
        Rig().link.SetWiring(row.wiring);
        Rig().LoadPattern(99);
        EXPECT_TRUE(Rig().operations.Erase());
        EXPECT_TRUE(Rig().operations.Program(Rig().image, Rig().nLastAddress));
        EXPECT_TRUE(Rig().operations.Verify(Rig().image, Rig().nLastAddress));
        EXPECT_EQ(Rig().frontEnd.captions.back(), "Verfify Ok");
        const auto& flash = m_adapter.Chip().Contents().flash;
        for (DWORD b = 0; b < 100; ++b)
            ASSERT_EQ(flash[b], EngineRig::PatternByte(b)) << "byte " << b;
        EXPECT_EQ(flash[100], 0xFF);
        // Released as Tarvik always leaves the chip: out of reset and running.
        EXPECT_TRUE(m_adapter.Reset());
        EXPECT_FALSE(m_adapter.Chip().InProgrammingMode());
    }
}

TEST_F(AdapterRunTest, ALinkOnAnotherCableNeverReachesTheChip) {
    WireChip(Row("tarvik"));
    Rig().link.SetWiring(Row("stk200").wiring);
    EXPECT_FALSE(Rig().operations.Erase());
    EXPECT_EQ(m_adapter.Chip().Counters().framesReceived, 0u);
}

// The STK200 dongle's buffers: before the run its enables float high in the port's
// register (nothing drives them yet) and the chip sees none of the lines; the link drives
// them low before the reset sequence and high again at the end.
TEST_F(AdapterRunTest, TheStk200BuffersAreEnabledForTheRunOnlyAndThenReleased) {
    const isp::Adapter& stk200 = Row("stk200");
    WireChip(stk200);
    Rig().port.Open(1);
    Rig().port.WriteData(0xFF);
    EXPECT_FALSE(m_adapter.BuffersEnabled());
    Rig().link.SetWiring(stk200.wiring);
    bool enabledThroughout = true;
    int steps = 0;
    Rig().frontEnd.observe = [&](const std::string& call) {
        if (call == "stepit") {
            ++steps;
            enabledThroughout = enabledThroughout && m_adapter.BuffersEnabled();
        }
    };
    Rig().LoadPattern(63);
    EXPECT_TRUE(Rig().operations.Program(Rig().image, Rig().nLastAddress));
    EXPECT_GT(steps, 0);
    EXPECT_TRUE(enabledThroughout);
    EXPECT_FALSE(m_adapter.BuffersEnabled());
    EXPECT_EQ(Rig().port.ReadData() & 0x0C, 0x0C); // D2 and D3 high: released
    EXPECT_EQ(m_adapter.Chip().Contents().flash[63], EngineRig::PatternByte(63));

    // With the buffers disabled by hand, the same link's lines reach nothing.
    const std::uint64_t frames = m_adapter.Chip().Counters().framesReceived;
    platform::AdapterWiring held = stk200.wiring;
    held.buffers.clear(); // a link that does not know about the buffers
    Rig().link.SetWiring(held);
    EXPECT_FALSE(Rig().operations.Erase());
    EXPECT_EQ(m_adapter.Chip().Counters().framesReceived, frames);
}

// A cable that feeds the chip from data lines powers it only while they are high.
TEST_F(AdapterRunTest, TheBsdCablePowersTheChipFromItsDataLines) {
    const isp::Adapter& bsd = Row("bsd");
    WireChip(bsd);
    Rig().port.Open(1);
    Rig().port.WriteData(0x00);
    EXPECT_FALSE(m_adapter.Powered());
    Rig().link.SetWiring(bsd.wiring);
    EXPECT_TRUE(Rig().operations.Erase());
    EXPECT_TRUE(m_adapter.Powered()); // VCC kept on at the end
    EXPECT_EQ(Rig().port.ReadData() & 0x0F, 0x0F);
}

} // namespace
