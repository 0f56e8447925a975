#include "tests/app/LinkDialog.h"
#include "tests/support/SimulatedMachineFixture.h"

#include "sim/ProgrammingAdapter.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>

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
        m_dialog.emplace();
        m_dialog->Port().Open(1);
        m_dialog->SetDelays(0, 1);
    }
    ~SerialLinkTest() override {
        m_dialog.reset();
        m_hardware.Attach(nullptr);
    }

    LinkDialog& Dialog() { return *m_dialog; }
    sim::At90s8535& Chip() { return m_adapter.Chip(); }
    std::array<BYTE, 4> Exchange(std::array<BYTE, 4> out) {
        std::array<BYTE, 4> in{};
        EXPECT_EQ(Dialog().SendInstructionFormat(out.data(), in.data()), 1);
        return in;
    }
    bool LineSck() { return (m_dialog->Port().ReadData() & kSck) != 0; }
    bool LineReset() { return (m_dialog->Port().ReadData() & kReset) != 0; }
    bool LineMosi() { return (m_dialog->Port().ReadControl() & kMosi) != 0; }

    // Reset and Programming Enable, as every programming run begins.
    void EnterProgramming() {
        Dialog().InitialReset();
        ASSERT_TRUE(Dialog().ProgramEnable());
    }

    sim::ParallelPortHardware& m_hardware;
    sim::ProgrammingAdapter m_adapter;
    LineAnalyser m_analyser{m_adapter};
    std::optional<LinkDialog> m_dialog;
};

TEST_F(SerialLinkTest, ProgrammingEnableGoesOutMostSignificantBitFirst) {
    Dialog().InitialReset();
    m_analyser.mosiAtRisingEdges.clear();
    Dialog().ProgramEnable();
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
    Dialog().Port().WriteData(0xA8);    // bits 2-7 a pattern, SCK and RESET low
    Dialog().Port().WriteControl(0x5A); // bits 1-7 a pattern, MOSI low
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"InitialReset", [&] { Dialog().InitialReset(); }},
        {"ProgramEnable", [&] { Dialog().ProgramEnable(); }},
        {"SendInstructionFormat",
         [&] {
             Exchange({0xFF, 0x55, 0xAA, 0x01});
         }},
        {"Clock", [&] { Dialog().Clock(); }},
        {"EndProgram", [&] { Dialog().EndProgram(); }},
        {"ClearReset", [&] { Dialog().ClearReset(); }},
    };
    for (const auto& [name, step] : steps) {
        step();
        EXPECT_EQ(Dialog().Port().ReadData() & 0xFC, 0xA8) << name;
        EXPECT_EQ(Dialog().Port().ReadControl() & 0xFE, 0x5A) << name;
    }
}

TEST_F(SerialLinkTest, ClearResetDropsSckAsWell) {
    Dialog().SetClock();
    Dialog().SetReset();
    ASSERT_TRUE(LineSck() && LineReset());
    Dialog().ClearReset();
    EXPECT_FALSE(LineSck());
    EXPECT_FALSE(LineReset());
}

TEST_F(SerialLinkTest, InitialResetSleepsFourTimesTheByteDelay) {
    Dialog().SetDelays(0, 3);
    m_clock->ClearSleeps();
    Dialog().InitialReset();
    EXPECT_EQ(m_clock->Sleeps(), (std::vector<DWORD>{600, 600, 600, 600}));
}

TEST_F(SerialLinkTest, LineLevelsAfterEachStepOfARun) {
    Dialog().EndProgram();
    Dialog().Port().WriteControl(Dialog().Port().ReadControl() | kMosi);
    Dialog().InitialReset();
    EXPECT_FALSE(LineSck());
    EXPECT_FALSE(LineReset());
    EXPECT_TRUE(LineMosi()); // untouched by the reset sequence
    ASSERT_TRUE(Dialog().ProgramEnable());
    EXPECT_FALSE(LineSck());
    EXPECT_FALSE(LineReset());
    EXPECT_FALSE(LineMosi()); // bit 0 of the last byte sent
    Exchange({0x28, 0x00, 0x00, 0x01});
    EXPECT_TRUE(LineMosi());
    Dialog().EndProgram();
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
        Dialog().EndProgram();
        Dialog().InitialReset();
        Chip().ClearCounters();
        EXPECT_EQ(Dialog().ProgramEnable(), c.found ? TRUE : FALSE) << c.lost << " lost";
        EXPECT_EQ(Chip().InProgrammingMode(), c.found) << c.lost << " lost";
        if (c.found) {
            EXPECT_EQ(Chip().Counters().programmingEnables, 1u);
        }
    }
}

TEST_F(SerialLinkTest, NoChipGivesNoSync) {
    m_adapter.SetChipPresent(false);
    Dialog().InitialReset();
    EXPECT_EQ(Dialog().ProgramEnable(), FALSE);
}

TEST_F(SerialLinkTest, AWordWrittenThroughTheLinkReadsBack) {
    EnterProgramming();
    Exchange({0xAC, 0x80, 0x00, 0x00}); // chip erase
    Sleep(20);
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
    Exchange({0x40, 0x00, 0x05, 0x12});
    Exchange({0x48, 0x00, 0x05, 0x34}); // no wait
    Sleep(4);
    EXPECT_EQ(Exchange({0x20, 0x00, 0x05, 0x00})[3], 0x12);
    EXPECT_EQ(Exchange({0x28, 0x00, 0x05, 0x00})[3], 0xFF);
    EXPECT_EQ(Chip().Counters().writesLost, 1u);
}

// Thread CPU time of one call, the fastest of several tries.
double CpuSeconds(const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        work();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        best = std::min(best, (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9);
    }
    return best;
}

TEST_F(SerialLinkTest, ClockDelayIsACountdownScaledByTheBitDelay) {
    const auto before = m_clock->NowMicroseconds();
    auto run = [&](UINT factor) {
        Dialog().SetDelays(factor, 1);
        return CpuSeconds([&] {
            for (int i = 0; i < 20; ++i)
                Dialog().ClockDelay();
        });
    };
    const double none = run(0);
    const double one = run(1);
    const double ten = run(10);
    EXPECT_LT(none * 50, one) << "a factor of 0 still waited";
    EXPECT_GT(ten / one, 6.0);
    EXPECT_LT(ten / one, 14.0);
    // The wait is CPU work only: it neither sleeps nor touches the port.
    EXPECT_EQ(m_clock->NowMicroseconds(), before);
    EXPECT_TRUE(m_clock->Sleeps().empty());
}

} // namespace
