// Two PCs in one process: a simulated PC whose LPT1 (0x378) and LPT2 (0x278) are joined by
// the nibble cable, selected as the machine of the port layer while the object lives.
// On request a probe on each end records the five data lines that end drives, which are
// all ten wires of the cable.
#pragma once

#include "platform/TraceFile.h"
#include "platform/simulated/SimulatedMachine.h"
#include "sim/LineProbe.h"
#include "sim/NibbleCable.h"
#include "sim/SimulatedPc.h"
#include "sim/ValueChangeDump.h"

#include <optional>
#include <string>
#include <vector>

class SimulatedCable {
public:
    SimulatedCable();
    ~SimulatedCable();
    SimulatedCable(const SimulatedCable&) = delete;
    SimulatedCable& operator=(const SimulatedCable&) = delete;

    // From now on every change of the cable's lines goes to `path` as a Value Change Dump;
    // false, with the reason in `error`, when the file cannot be written or is one of
    // `inputs` (the files the program reads), which the trace would destroy.
    bool TraceLines(const std::string& path, std::string& error,
                    const std::vector<platform::FileInUse>& inputs = {});
    // Closes the dump; false, with the reason in `error`, when it could not be written.
    bool FinishTrace(std::string& error);

private:
    sim::SimulatedPc m_pc;
    sim::ParallelPortHardware& m_lpt1;
    sim::ParallelPortHardware& m_lpt2;
    sim::NibbleCable m_cable;
    sim::ValueChangeDump m_dump;
    std::optional<sim::LineProbe> m_probe1;
    std::optional<sim::LineProbe> m_probe2;
    platform::SimulatedMachine m_machine;
    platform::ScopedMachine m_selected;
};
