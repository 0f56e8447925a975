// The probe between a port and its device: what the device sees is unchanged, and the dump
// shows the lines as a logic analyser on the connector would.
#include "ChipFixture.h"

#include "sim/LineProbe.h"
#include "sim/NibbleCable.h"
#include "sim/ValueChangeDump.h"
#include "tests/support/VcdReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

using testing_support::ClockedBytes;
using testing_support::ReadVcd;
using testing_support::VcdFile;

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("tarvik-probe-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

class AdapterProbeTest : public testing_support::ChipFixture {
protected:
    AdapterProbeTest() : m_path(TempPath("adapter.vcd")) {
        EXPECT_TRUE(m_dump.Open(m_path)) << m_dump.Error();
        m_probe.emplace(m_dump, "adapter", sim::ProgrammingAdapterLines(), m_adapter);
        m_port.Attach(&*m_probe);
    }
    ~AdapterProbeTest() override {
        m_port.Attach(&m_adapter);
        std::filesystem::remove(m_path);
    }
    VcdFile Finish() {
        EXPECT_TRUE(m_dump.Close(m_clock->NowMicroseconds()));
        return ReadVcd(m_path);
    }

    std::string m_path;
    sim::ValueChangeDump m_dump;
    std::optional<sim::LineProbe> m_probe;
};

// A Programming Enable and a flash read through the probe: the chip answers as without it,
// and the bytes on MOSI and MISO read back from the dump are the ones on the wire, MISO
// included, which the chip changes after the falling edge.
TEST_F(AdapterProbeTest, DumpShowsTheInstructionsAndTheChipsAnswers) {
    sim::ChipContents contents;
    contents.flash[2 * 5 + 1] = 0x5A;
    Preload(contents);
    EnterProgramming();
    EXPECT_EQ(m_host.ReadFlash(5, true), 0x5A);
    const VcdFile vcd = Finish();
    ASSERT_EQ(vcd.error, "");
    EXPECT_EQ(vcd.timescale, "1us");
    EXPECT_EQ(vcd.signals, (std::vector<std::string>{"adapter.RESET", "adapter.SCK", "adapter.MOSI",
                                                     "adapter.MISO"}));
    EXPECT_EQ(ClockedBytes(vcd, "adapter.SCK", "adapter.MOSI", "adapter.RESET"),
              (std::vector<std::uint8_t>{0xAC, 0x53, 0x00, 0x00, 0x28, 0x00, 0x05, 0x00}));
    const auto miso = ClockedBytes(vcd, "adapter.SCK", "adapter.MISO", "adapter.RESET");
    ASSERT_EQ(miso.size(), 8u);
    EXPECT_EQ(miso[2], 0x53); // the echo of the enable's second byte
    EXPECT_EQ(miso[7], 0x5A); // the flash byte read
}

// The virtual clock moves one microsecond per port access: the stamps are those times in
// microseconds (the clock's resolution) from the first change, and a write that changes no
// line writes nothing.
TEST_F(AdapterProbeTest, StampsAreTheClocksTimeAndUnchangedLinesAreNotRepeated) {
    m_host.SetSck(true);
    m_host.SetSck(false);
    m_clock->Advance(250);
    m_host.SetSck(false); // the same level again
    m_host.SetSck(true);
    const VcdFile vcd = Finish();
    ASSERT_EQ(vcd.error, "");
    std::vector<std::pair<std::uint64_t, bool>> sck;
    for (const auto& c : vcd.changes)
        if (c.signal == "adapter.SCK")
            sck.emplace_back(c.time, c.high);
    // Low as attached (the data latch starts cleared), then the three writes that changed it.
    ASSERT_EQ(sck.size(), 4u);
    EXPECT_EQ(sck[0], std::make_pair(std::uint64_t{0}, false));
    EXPECT_TRUE(sck[1].second);
    EXPECT_FALSE(sck[2].second);
    EXPECT_TRUE(sck[3].second);
    // Between the fall and the rise: 250 us waited plus the accesses of two writes.
    EXPECT_GE(sck[3].first - sck[2].first, 250u);
    EXPECT_LE(sck[3].first - sck[2].first, 260u);
}

// What the chip is made to do on an edge takes time of its own (the session saves the
// chip's state when RESET rises after a change, some milliseconds on a real clock): the
// edge is still shown when the port made it, and that time after it.
TEST_F(AdapterProbeTest, AnEdgeIsStampedWhenThePortMadeItNotAfterWhatTheChipDidOnIt) {
    EnterProgramming();
    m_host.WriteFlash(0, false, 0x12);
    m_clock->Advance(10'000); // the write completes
    bool saved = false;
    Chip().SetChangeHandler([&] {
        saved = true;
        m_clock->Advance(1700);
    });
    m_host.SetSck(true); // an edge just before the release, to measure from
    m_host.SetReset(true);
    m_clock->Advance(100);
    m_host.SetSck(false);
    const VcdFile vcd = Finish();
    ASSERT_EQ(vcd.error, "");
    ASSERT_TRUE(saved); // RESET rose on a changed chip
    std::vector<std::uint64_t> sck;
    std::optional<std::uint64_t> resetRise;
    for (const auto& c : vcd.changes) {
        if (c.signal == "adapter.SCK")
            sck.push_back(c.time);
        if (c.signal == "adapter.RESET" && c.high)
            resetRise = c.time;
    }
    ASSERT_TRUE(resetRise.has_value());
    ASSERT_GE(sck.size(), 2u);
    const std::uint64_t before = sck[sck.size() - 2];
    const std::uint64_t after = sck.back();
    EXPECT_LE(*resetRise - before, 5u); // the accesses between the two writes
    EXPECT_GE(after - *resetRise, 1800u);
}

TEST(ValueChangeDumpTest, ChangesWithinOneMicrosecondKeepTheirOrderOneMicrosecondApart) {
    const std::string path = TempPath("same-time.vcd");
    {
        sim::ValueChangeDump dump;
        ASSERT_TRUE(dump.Open(path));
        const std::size_t a = dump.Declare("x", "A");
        const std::size_t b = dump.Declare("y", "B");
        dump.Record(100, {{a, true}, {b, false}});
        dump.Record(100, {{a, false}});
        dump.Record(100, {{a, false}}); // nothing new: no stamp
        dump.Record(100, {{b, true}});
        dump.Record(103, {{a, true}});
        ASSERT_TRUE(dump.Close(103));
    }
    const VcdFile vcd = ReadVcd(path);
    std::filesystem::remove(path);
    ASSERT_EQ(vcd.error, "");
    EXPECT_EQ(vcd.signals, (std::vector<std::string>{"x.A", "y.B"}));
    ASSERT_EQ(vcd.changes.size(), 5u);
    EXPECT_EQ(vcd.timescale, "1us");
    // The third change at 100 us is pushed to 102, so the one at 103 keeps its own time.
    const std::vector<std::uint64_t> times{0, 0, 1, 2, 3};
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(vcd.changes[i].time, times[i]) << i;
    EXPECT_EQ(vcd.changes[3].signal, "y.B");
    EXPECT_EQ(vcd.endTime, 4u); // the closing stamp follows the last change
}

TEST(ValueChangeDumpTest, AFileThatCannotBeCreatedSaysWhy) {
    sim::ValueChangeDump dump;
    EXPECT_FALSE(dump.Open("/nonexistent-folder/lines.vcd"));
    EXPECT_EQ(dump.Error(), "No such file or directory");
}

// Both ends of a cable probed into one dump, each under its own scope: the five lines each
// end drives, including the high level of lines that became inputs.
TEST(CableProbeTest, EachEndsDataLinesUnderItsOwnScope) {
    platform::ScopedVirtualClock clock;
    sim::SimulatedPc pc;
    auto& a = pc.InstallPort(0x378, sim::PortKind::Ps2);
    auto& b = pc.InstallPort(0x278, sim::PortKind::Ps2);
    sim::NibbleCable cable;
    const std::string path = TempPath("cable.vcd");
    sim::ValueChangeDump dump;
    ASSERT_TRUE(dump.Open(path));
    sim::LineProbe probeA(dump, "LPT1", sim::NibbleCableLines(), cable.EndA());
    sim::LineProbe probeB(dump, "LPT2", sim::NibbleCableLines(), cable.EndB());
    a.Attach(&probeA);
    b.Attach(&probeB);
    pc.Io().Write(0x378, 0x15);
    EXPECT_EQ((pc.Io().Read(0x279) ^ 0x80) & 0xF8, 0x15 << 3); // the cable still works
    pc.Io().Write(0x278, 0x0A);
    pc.Io().Write(0x27A, 0x20); // LPT2's data lines become inputs and float high
    a.Attach(nullptr);
    b.Attach(nullptr);
    ASSERT_TRUE(dump.Close(clock->NowMicroseconds()));
    const VcdFile vcd = ReadVcd(path);
    std::filesystem::remove(path);
    ASSERT_EQ(vcd.error, "");
    ASSERT_EQ(vcd.signals.size(), 10u);
    EXPECT_EQ(vcd.signals.front(), "LPT1.D0");
    EXPECT_EQ(vcd.signals.back(), "LPT2.D4");
    std::map<std::string, bool> last;
    for (const auto& c : vcd.changes)
        last[c.signal] = c.high;
    const std::vector<bool> lpt1{true, false, true, false, true}; // 0x15
    for (int bit = 0; bit < 5; ++bit) {
        EXPECT_EQ(last["LPT1.D" + std::to_string(bit)], lpt1[bit]) << bit;
        EXPECT_TRUE(last["LPT2.D" + std::to_string(bit)]) << bit;
    }
}

} // namespace
