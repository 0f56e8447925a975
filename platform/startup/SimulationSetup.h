// The simulated PC that --simulate runs the program on: LPT1 present, an ECP port at 0x378,
// and the programming adapter with an AT90S8535 plugged into it. The chip's memories are
// loaded from the state file at start and saved there when the session ends, so that what
// was programmed is still there at the next run.
#pragma once

#include "platform/simulated/SimulatedMachine.h"
#include "sim/LineProbe.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"

#include <memory>
#include <optional>
#include <string>

class SimulatedPcSession {
public:
    static constexpr std::uint16_t kPortBase = 0x378;

    // Builds the PC and loads the chip's state; problems are collected in Messages().
    explicit SimulatedPcSession(std::string statePath);
    // Saves the chip's state (unless loading it failed, so that a file we could not read is
    // never overwritten).
    ~SimulatedPcSession();
    SimulatedPcSession(const SimulatedPcSession&) = delete;
    SimulatedPcSession& operator=(const SimulatedPcSession&) = delete;

    platform::SimulatedMachine& Machine() { return *m_machine; }
    sim::SimulatedPc& Pc() { return m_pc; }
    sim::ProgrammingAdapter& Adapter() { return m_adapter; }
    const std::string& StatePath() const { return m_statePath; }

    // From now on every change of the adapter's lines goes to `path` as a Value Change
    // Dump, closed when the session ends; false (with the reason in Messages()) when the
    // file cannot be created.
    bool TraceLines(const std::string& path);

    // Writes the chip's state now; false (with the reason in Messages()) when it could not.
    bool Save();
    // Warnings for the user about the state file; empty when all went well.
    const std::string& Messages() const { return m_messages; }

private:
    std::string m_statePath;
    sim::SimulatedPc m_pc;
    sim::ProgrammingAdapter m_adapter;
    std::unique_ptr<platform::SimulatedMachine> m_machine;
    sim::ValueChangeDump m_lineDump;
    std::optional<sim::LineProbe> m_probe;
    std::string m_lineDumpPath;
    bool m_saveAtEnd = true;
    std::string m_messages;
};
