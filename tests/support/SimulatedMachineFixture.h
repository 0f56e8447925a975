// A test fixture with a virtual clock, an empty simulated PC selected as the machine, and a
// trace capture. Tests install the port hardware and LPT devices their scene needs.
#pragma once

#include "base/Clock.h"
#include "platform/Trace.h"
#include "platform/simulated/SimulatedMachine.h"
#include "sim/SimulatedPc.h"

#include <gtest/gtest.h>

#include <optional>

namespace testing_support {

class SimulatedMachineFixture : public ::testing::Test {
protected:
    SimulatedMachineFixture();
    ~SimulatedMachineFixture() override;

    // LPT1..LPTn present, the rest absent.
    void PresentLptDevices(int count);

    platform::ScopedVirtualClock m_clock;
    sim::SimulatedPc m_pc;
    platform::SimulatedMachine m_machine{m_pc};
    std::optional<platform::ScopedMachine> m_selected;
    platform::TraceCapture m_trace;
    int m_assertionsAtStart;

    int NewAssertionFailures() const;
};

} // namespace testing_support
