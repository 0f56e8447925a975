// The simulated PC that --simulate runs the program on: LPT1 present, an ECP port at 0x378,
// and the programming adapter with an AT90S8535 plugged into it.
//
// The chip's state (see sim/ChipStateFile.h) belongs to one program at a time: the session
// holds a lock beside it from start to end, and a second program on the same state is
// refused before it reads or writes anything. The state is read at start and saved
// whenever the chip leaves reset after its memories changed (the end of every Erase,
// Program, lock-bit write and Auto), and once more when the session ends, so a program
// that is killed loses nothing that an operation finished. A state file that cannot be
// read is kept aside as <file>.unusable and the chip starts erased.
#pragma once

#include "platform/SessionLock.h"
#include "platform/TraceFile.h"
#include "platform/simulated/SimulatedMachine.h"
#include "sim/LineProbe.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SimulatedPcSession {
public:
    static constexpr std::uint16_t kPortBase = 0x378;
    // Appended to a state file that could not be read, which is kept under that name.
    static constexpr const char* kUnusableSuffix = ".unusable";

    // Takes the lock, builds the PC and loads the chip's state; problems are collected in
    // Messages(). When another program holds the state, InUse() is true and nothing else
    // is done.
    explicit SimulatedPcSession(std::string statePath);
    // Saves the chip's state (unless the session never got the state, or a file it could
    // not read could not be kept aside), then releases the lock.
    ~SimulatedPcSession();
    SimulatedPcSession(const SimulatedPcSession&) = delete;
    SimulatedPcSession& operator=(const SimulatedPcSession&) = delete;

    platform::SimulatedMachine& Machine() { return *m_machine; }
    sim::SimulatedPc& Pc() { return m_pc; }
    sim::ProgrammingAdapter& Adapter() { return m_adapter; }
    const std::string& StatePath() const { return m_statePath; }
    static std::string LockPath(const std::string& statePath) { return statePath + ".lock"; }

    // Another program works on this state; InUseMessage() says which.
    bool InUse() const { return m_inUse; }
    const std::string& InUseMessage() const { return m_inUseMessage; }

    // From now on every change of the adapter's lines goes to `path` as a Value Change
    // Dump, closed by FinishTrace() or when the session ends; false (with the reason in
    // Messages() and LastFailure()) when the file cannot be written, or is the chip's state
    // or one of `inputs` (the files the program reads), which the trace would destroy.
    bool TraceLines(const std::string& path, const std::vector<platform::FileInUse>& inputs = {});
    // Closes the trace; false (with the reason in LastFailure()) when it is not complete.
    bool FinishTrace();

    // Writes the chip's state now; false (with the reason in Messages()) when it could not.
    bool Save();
    // Called with the reason whenever a save made on the chip's behalf fails.
    void OnSaveFailure(std::function<void(const std::string&)> report) {
        m_onSaveFailure = std::move(report);
    }
    // The last save, made when the program ends; after it the destructor saves nothing.
    bool End();
    // Warnings for the user about the state file; empty when all went well.
    const std::string& Messages() const { return m_messages; }
    // The reason the last trace or save failed, alone (Messages() holds the earlier warnings
    // too, which may have been shown already).
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    void Load();
    void SaveAfterChange();

    std::string m_statePath;
    platform::SessionLock m_lock;
    sim::SimulatedPc m_pc;
    sim::ProgrammingAdapter m_adapter;
    std::unique_ptr<platform::SimulatedMachine> m_machine;
    sim::ValueChangeDump m_lineDump;
    std::optional<sim::LineProbe> m_probe;
    std::string m_lineDumpPath;
    bool m_inUse = false;
    bool m_saveAtEnd = false;
    std::string m_inUseMessage;
    std::string m_messages;
    std::string m_lastFailure;
    std::function<void(const std::string&)> m_onSaveFailure;
};
