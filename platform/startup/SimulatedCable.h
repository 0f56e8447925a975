// Two PCs in one process: a simulated PC whose LPT1 (0x378) and LPT2 (0x278) are joined by
// the nibble cable, selected as the machine of the port layer while the object lives.
#pragma once

#include "platform/simulated/SimulatedMachine.h"
#include "sim/NibbleCable.h"
#include "sim/SimulatedPc.h"

class SimulatedCable {
public:
    SimulatedCable();
    ~SimulatedCable();
    SimulatedCable(const SimulatedCable&) = delete;
    SimulatedCable& operator=(const SimulatedCable&) = delete;

private:
    sim::SimulatedPc m_pc;
    sim::ParallelPortHardware& m_lpt1;
    sim::ParallelPortHardware& m_lpt2;
    sim::NibbleCable m_cable;
    platform::SimulatedMachine m_machine;
    platform::ScopedMachine m_selected;
};
