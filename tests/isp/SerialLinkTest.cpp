#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"

#include "sim/ProgrammingAdapter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int kSck = 0x01;
constexpr int kReset = 0x02;
constexpr int kMosi = 0x01;

// Sits between the port and the adapter like a logic analyser: records MOSI at every rising
// SCK edge and can force a MISO pattern chosen by the number of rising edges seen so far.
class LineAnalyser : public sim::ConnectorDevice {
public:
    explicit LineAnalyser(sim::ProgrammingAdapter& adapter) : m_adapter(adapter) {}

    void OutputsChanged(const sim::ConnectorOutputs& outputs) override {
        const bool sck = outputs.dataDriven ? (outputs.data & kSck) != 0 : true;
        if (sck && !m_sck) {
            mosiAtRisingEdges.push_back((outputs.control & sim::kStrobe) != 0);
            ++risingEdges;
        }
        m_sck = sck;
        m_adapter.OutputsChanged(outputs);
    }
    std::uint8_t StatusLines() override {
        std::uint8_t lines = m_adapter.StatusLines();
        if (forcedMiso)
            lines = forcedMiso(risingEdges) ? (lines | sim::kAck) : (lines & ~sim::kAck);
        return lines;
    }

    std::vector<bool> mosiAtRisingEdges;
    int risingEdges = 0;
    std::function<bool(int risingEdgesSoFar)> forcedMiso;

private:
    sim::ProgrammingAdapter& m_adapter;
    bool m_sck = true;
};

class SerialLinkTest : public testing_support::SimulatedMachineFixture {
protected:
    SerialLinkTest() : m_hardware(m_pc.InstallPort(0x378, sim::PortKind::Ecp)) {
        PresentLptDevices(1);
        m_hardware.Attach(&m_analyser);
        m_rig.emplace();
        m_rig->port.Open(1);
        SetDelays(0, 1);
    }
    ~SerialLinkTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }

    isp::SerialLink& Link() { return m_rig->link; }
    CParallelPort& Port() { return m_rig->port; }
    void SetDelays(UINT nBit, UINT nByte) {
        m_rig->nDelayBit = nBit;
        m_rig->nDelayByte = nByte;
    }
    sim::At90s8535& Chip() { return m_adapter.Chip(); }
    std::array<BYTE, 4> Exchange(std::array<BYTE, 4> out) {
        std::array<BYTE, 4> in{};
        EXPECT_EQ(Link().SendInstructionFormat(out.data(), in.data()), 1);
        return in;
    }
    bool LineSck() { return (Port().ReadData() & kSck) != 0; }
    bool LineReset() { return (Port().ReadData() & kReset) != 0; }
    bool LineMosi() { return (Port().ReadControl() & kMosi) != 0; }

    // Reset and Programming Enable, as every programming run begins.
    void EnterProgramming() {
        Link().InitialReset();
        ASSERT_TRUE(Link().ProgramEnable());
    }

    sim::ParallelPortHardware& m_hardware;
    sim::ProgrammingAdapter m_adapter;
    LineAnalyser m_analyser{m_adapter};
    std::optional<testing_support::EngineRig> m_rig;
};

TEST_F(SerialLinkTest, ProgrammingEnableGoesOutMostSignificantBitFirst) {
    Link().InitialReset();
    m_analyser.mosiAtRisingEdges.clear();
    Link().ProgramEnable();
    const char* expected = "10101100010100110000000000000000";
    std::string seen;
    for (bool level : m_analyser.mosiAtRisingEdges)
        seen += level ? '1' : '0';
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(LineMosi());
    EXPECT_FALSE(LineSck());
}

TEST_F(SerialLinkTest, MisoHeldHighOrLowGivesAllOnesOrAllZeros) {
    m_adapter.SetMisoFault(sim::ProgrammingAdapter::MisoFault::StuckHigh);
    EXPECT_EQ(Exchange({0x20, 0, 0, 0}), (std::array<BYTE, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
    m_adapter.SetMisoFault(sim::ProgrammingAdapter::MisoFault::StuckLow);
    EXPECT_EQ(Exchange({0x20, 0, 0, 0}), (std::array<BYTE, 4>{0x00, 0x00, 0x00, 0x00}));
}

TEST_F(SerialLinkTest, EachSampleIsTakenBeforeItsRisingEdge) {
    const int start = m_analyser.risingEdges;
    // High only while the first bit of the fourth byte is sampled.
    m_analyser.forcedMiso = [start](int edges) { return edges - start == 24; };
    EXPECT_EQ(Exchange({0x20, 0, 0, 0}), (std::array<BYTE, 4>{0x00, 0x00, 0x00, 0x80}));
    m_analyser.forcedMiso = [start](int edges) { return edges - start == 7; };
    EXPECT_EQ(Exchange({0x20, 0, 0, 0}), (std::array<BYTE, 4>{0x00, 0x00, 0x00, 0x00}));
}

TEST_F(SerialLinkTest, LinkLeavesTheOtherRegisterBitsAlone) {
    Port().WriteData(0xA8);    // bits 2-7 a pattern, SCK and RESET low
    Port().WriteControl(0x5A); // bits 1-7 a pattern, MOSI low
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"InitialReset", [&] { Link().InitialReset(); }},
        {"ProgramEnable", [&] { Link().ProgramEnable(); }},
        {"SendInstructionFormat",
         [&] {
             Exchange({0xFF, 0x55, 0xAA, 0x01});
         }},
        {"Clock", [&] { Link().Clock(); }},
        {"EndProgram", [&] { Link().EndProgram(); }},
        {"ClearReset", [&] { Link().ClearReset(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        EXPECT_EQ(Port().ReadData() & 0xFC, 0xA8) << name;
        EXPECT_EQ(Port().ReadControl() & 0xFE, 0x5A) << name;
    }
}

TEST_F(SerialLinkTest, ClearResetDropsSckAsWell) {
    Link().SetClock();
    Link().SetReset();
    ASSERT_TRUE(LineSck() && LineReset());
    Link().ClearReset();
    EXPECT_FALSE(LineSck());
    EXPECT_FALSE(LineReset());
}

TEST_F(SerialLinkTest, InitialResetSleepsFourTimesTheByteDelay) {
    SetDelays(0, 3);
    m_clock->ClearSleeps();
    Link().InitialReset();
    EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{600, 600, 600, 600}));
}

TEST_F(SerialLinkTest, LineLevelsAfterEachStepOfARun) {
    Link().EndProgram();
    Port().WriteControl(Port().ReadControl() | kMosi);
    Link().InitialReset();
    EXPECT_FALSE(LineSck());
    EXPECT_FALSE(LineReset());
    EXPECT_TRUE(LineMosi()); // untouched by the reset sequence
    ASSERT_TRUE(Link().ProgramEnable());
    EXPECT_FALSE(LineSck());
    EXPECT_FALSE(LineReset());
    EXPECT_FALSE(LineMosi()); // bit 0 of the last byte sent
    Exchange({0x28, 0x00, 0x00, 0x01});
    EXPECT_TRUE(LineMosi());
    Link().EndProgram();
    EXPECT_TRUE(LineSck());
    EXPECT_TRUE(LineReset());
    EXPECT_TRUE(LineMosi());
    EXPECT_FALSE(Chip().InProgrammingMode());
}

TEST_F(SerialLinkTest, ProgramEnableFindsSyncAfterLostAttemptsAndGivesUpAfter32) {
    struct Case {
        unsigned lost;
        bool found;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{7, true}, Case{31, true},
                          Case{32, false}, Case{40, false}}) {
        Chip().SetOutOfSyncEnables(c.lost);
        Link().EndProgram();
        Link().InitialReset();
        Chip().ClearCounters();
        EXPECT_EQ(Link().ProgramEnable(), c.found ? TRUE : FALSE) << c.lost << " lost";
        EXPECT_EQ(Chip().InProgrammingMode(), c.found) << c.lost << " lost";
        if (c.found) {
            EXPECT_EQ(Chip().Counters().programmingEnables, 1u);
        }
    }
}

TEST_F(SerialLinkTest, NoChipGivesNoSync) {
    m_adapter.SetChipPresent(false);
    Link().InitialReset();
    EXPECT_EQ(Link().ProgramEnable(), FALSE);
}

TEST_F(SerialLinkTest, AWordWrittenThroughTheLinkReadsBack) {
    EnterProgramming();
    Exchange({0xAC, 0x80, 0x00, 0x00}); // chip erase
    Sleep(20);
    EnterProgramming(); // after an erase the chip takes nothing before a RESET pulse
    Exchange({0x40, 0x0A, 0xBC, 0x3C});
    Sleep(4);
    Exchange({0x48, 0x0A, 0xBC, 0xA5});
    Sleep(4);
    EXPECT_EQ(Exchange({0x20, 0x0A, 0xBC, 0x00})[3], 0x3C);
    EXPECT_EQ(Exchange({0x28, 0x0A, 0xBC, 0x00})[3], 0xA5);
    EXPECT_EQ(Chip().Contents().flash[2 * 0xABC], 0x3C);
    EXPECT_EQ(Chip().Contents().flash[2 * 0xABC + 1], 0xA5);
    EXPECT_EQ(Exchange({0x30, 0x00, 0x01, 0x00})[3], 0x93); // signature, second byte
}

TEST_F(SerialLinkTest, AWriteIssuedBeforeTheWriteTimeHasPassedIsLost) {
    EnterProgramming();
    Exchange({0xAC, 0x80, 0x00, 0x00});
    Sleep(20);
    EnterProgramming();
    Exchange({0x40, 0x00, 0x05, 0x12});
    Exchange({0x48, 0x00, 0x05, 0x34}); // no wait
    Sleep(4);
    EXPECT_EQ(Exchange({0x20, 0x00, 0x05, 0x00})[3], 0x12);
    EXPECT_EQ(Exchange({0x28, 0x00, 0x05, 0x00})[3], 0xFF);
    EXPECT_EQ(Chip().Counters().writesLost, 1u);
}

TEST_F(SerialLinkTest, ClockDelayIsACountdownScaledByTheBitDelay) {
    const auto before = m_clock->NowMicroseconds();
    // CPU time of calls enough to take milliseconds, so that the clock's own reading and its
    // granularity do not count.
    auto seconds = [&](UINT factor, int calls) {
        SetDelays(factor, 1);
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        for (int i = 0; i < calls; ++i)
            Link().ClockDelay();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        return ((b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9) / calls;
    };
    // A core shared with other work runs slower for a while: each ratio compares two runs
    // made back to back, and the median of them is taken.
    std::vector<double> noneToOne, tenToOne;
    for (int trial = 0; trial < 9; ++trial) {
        const double none = seconds(0, 2000);
        const double one = seconds(1, 2000);
        const double ten = seconds(10, 200);
        noneToOne.push_back(none / one);
        tenToOne.push_back(ten / one);
    }
    auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    EXPECT_LT(median(noneToOne), 0.05) << "a factor of 0 still waited";
    EXPECT_GT(median(tenToOne), 6.0);
    EXPECT_LT(median(tenToOne), 14.0);
    // The wait is CPU work only: it neither sleeps nor touches the port.
    EXPECT_EQ(m_clock->NowMicroseconds(), before);
    EXPECT_TRUE(m_clock->Sleeps().empty());
}

} // namespace
