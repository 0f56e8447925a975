// A simulated PC with an SPP port at 0x378, the programming adapter plugged into it, a
// virtual clock, and a test programmer driving the port's registers.
#pragma once

#include "IspHost.h"

#include "base/Clock.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"

#include <gtest/gtest.h>

namespace testing_support {

class ChipFixture : public ::testing::Test {
protected:
    static constexpr std::uint16_t kBase = 0x378;

    explicit ChipFixture(sim::PortKind kind = sim::PortKind::Spp)
        : m_port(m_pc.InstallPort(kBase, kind)) {
        m_port.Attach(&m_adapter);
    }
    ~ChipFixture() override { m_port.Attach(nullptr); }

    sim::At90s8535& Chip() { return m_adapter.Chip(); }
    // Resets the chip and enters programming mode; fails the test when the echo is missing.
    void EnterProgramming() {
        m_host.ResetForProgramming();
        ASSERT_TRUE(m_host.Enable());
        ASSERT_TRUE(Chip().InProgrammingMode());
    }
    // Loads the chip's memories as a chip taken from the drawer would hold them.
    void Preload(const sim::ChipContents& contents) { Chip().Memory().SetContents(contents); }

    platform::ScopedVirtualClock m_clock;
    sim::SimulatedPc m_pc;
    sim::ParallelPortHardware& m_port;
    sim::ProgrammingAdapter m_adapter;
    IspHost m_host{m_pc.Io(), kBase};
};

} // namespace testing_support
