// The standard scene of the programmer's tests, benchmarks and fuzz targets: LPT1 present
// (LPT2 and LPT3 absent) with an ECP port at 0x378 that carries the programming adapter and
// its AT90S8535. InstallStandardScene puts it into a simulated PC a fixture already owns;
// StandardScene owns its PC and selects it as the machine for its lifetime.
#pragma once

#include "platform/simulated/SimulatedMachine.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"

namespace testing_support {

constexpr WORD kLpt1Base = 0x378;

// Detaches nothing: the caller detaches its device before either goes away.
sim::ParallelPortHardware& InstallStandardScene(sim::SimulatedPc& pc, sim::ConnectorDevice& device);

class StandardScene {
public:
    StandardScene();
    ~StandardScene();
    StandardScene(const StandardScene&) = delete;
    StandardScene& operator=(const StandardScene&) = delete;

    sim::SimulatedPc& Pc() { return m_pc; }
    sim::ParallelPortHardware& Hardware() { return m_hardware; }
    sim::ProgrammingAdapter& Adapter() { return m_adapter; }
    sim::At90s8535& Chip() { return m_adapter.Chip(); }

private:
    sim::SimulatedPc m_pc;
    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware;
    platform::SimulatedMachine m_machine;
    platform::ScopedMachine m_selected;
};

} // namespace testing_support
