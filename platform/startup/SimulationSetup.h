// The simulated PC that --simulate runs the program on: LPT1 present, an ECP port at 0x378,
// and the programming adapter with an AT90S8535 plugged into it.
//
// The chip's state (see sim/ChipStateFile.h) belongs to one program at a time: the session
// holds a lock beside it from start to end, and a second program on the same state is
// refused before it reads or writes anything. A lock that cannot be had (a link or a folder
// in its place, a read-only disk) refuses the session too, touching nothing; only a session
// that will change nothing goes on without it where no file can be made.
//
// The state path must name a regular file, or nothing yet; through a symbolic link it is
// the file the link points at that is read and saved (and locked), the link stays as it
// is. Anything else (a device, a FIFO, a folder, /dev/stdout) refuses the session before
// anything is created or moved.
//
// The state is read at start and saved whenever the chip leaves reset after its memories
// changed (the end of every Erase, Program, lock-bit write and Auto), and once more when
// the session ends, so a program that is killed loses nothing that an operation finished.
// A save is made only when the chip differs from what the files hold, so a program that
// changed nothing writes nothing. A state that cannot be read is kept aside whole, every
// file of it under the same <file>.unusable (or .unusable.N) name, and the chip starts
// erased. Temporary files that a program killed during a save left behind are removed.
#pragma once

#include "platform/KeptAside.h"
#include "platform/SessionLock.h"
#include "platform/TraceFile.h"
#include "platform/simulated/SimulatedMachine.h"
#include "sim/ChipContents.h"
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
    static constexpr const char* kUnusableSuffix = platform::kUnusableSuffix;

    // What the program will do to the chip: a program that only reads it (an information,
    // a verify, a read) may work on a state in a place where no lock file can be made.
    enum class Use { Change, ReadOnly };
    // Why the session did not start; nothing was read, created or moved.
    enum class Refusal {
        None,
        InUse,        // another program holds the state
        UnusablePath, // the state path names something that is not a file
        NoLock,       // the lock could not be had
    };

    // Takes the lock, builds the PC and loads the chip's state; problems are collected in
    // Messages(). When the session is refused (Refused()), nothing else is done.
    // `lpt` is the port the adapter sits on: LPT1 at 0x378 as always, or LPT2 at 0x278 or
    // LPT3 at 0x3BC, each the only port of its PC (a program drives one port; a station's
    // several ports are several programs, each with its own chip, see ChipStatePathOfPort).
    explicit SimulatedPcSession(std::string statePath, Use use = Use::Change, int lpt = 1);
    // Saves the chip's state (unless the session never got the state, or a file it could
    // not read could not be kept aside), then releases the lock.
    ~SimulatedPcSession();
    SimulatedPcSession(const SimulatedPcSession&) = delete;
    SimulatedPcSession& operator=(const SimulatedPcSession&) = delete;

    platform::SimulatedMachine& Machine() { return *m_machine; }
    sim::SimulatedPc& Pc() { return m_pc; }
    sim::ProgrammingAdapter& Adapter() { return m_adapter; }
    const std::string& StatePath() const { return m_statePath; }
    // The lock file of a state (in the folder of the file the state path leads to).
    static std::string LockPath(const std::string& statePath);
    // The base address of the simulated LPTn (1 to 3).
    static std::uint16_t PortBase(int lpt);

    Refusal Refused() const { return m_refusal; }
    // Another program works on this state; InUseMessage() says which.
    bool InUse() const { return m_refusal == Refusal::InUse; }
    // Why the session was refused, for the user: the program ends with it.
    const std::string& InUseMessage() const { return m_refusalMessage; }
    const std::string& RefusalMessage() const { return m_refusalMessage; }
    // A state that could not be read could not be kept aside either: it is left as it is,
    // and nothing of this session will be saved.
    bool NothingWillBeSaved() const { return m_nothingWillBeSaved; }

    // From now on every change of the adapter's lines goes to `path` as a Value Change
    // Dump, closed by FinishTrace() or when the session ends; false (with the reason in
    // Messages() and LastFailure()) when the file cannot be written, or is the chip's state
    // or one of `inputs` (the files the program reads), which the trace would destroy.
    bool TraceLines(const std::string& path, const std::vector<platform::FileInUse>& inputs = {});
    // Closes the trace; false (with the reason in LastFailure()) when it is not complete.
    bool FinishTrace();

    // Writes the chip's state now, changed or not; false (with the reason in Messages())
    // when it could not.
    bool Save();
    // Called with the reason whenever a save made on the chip's behalf fails.
    void OnSaveFailure(std::function<void(const std::string&)> report) {
        m_onSaveFailure = std::move(report);
    }
    // The last save, made when the program ends if the chip changed since the files were
    // last written; after it the destructor saves nothing. True when the files hold the
    // chip.
    bool End();
    // Warnings for the user about the state file; empty when all went well.
    const std::string& Messages() const { return m_messages; }
    // The reason the last trace or save failed, alone (Messages() holds the earlier warnings
    // too, which may have been shown already).
    const std::string& LastFailure() const { return m_lastFailure; }

private:
    bool CheckStatePath();
    bool TakeLock(Use use);
    void Load();
    bool SaveIfChanged();
    void SaveAfterChange();
    void Refuse(Refusal refusal, std::string message);

    std::string m_statePath;              // as the user named it
    std::string m_stateFile;              // the file it leads to, which is read, locked and saved
    std::uint16_t m_portBase = kPortBase; // where the adapter sits
    platform::SessionLock m_lock;
    sim::SimulatedPc m_pc;
    sim::ProgrammingAdapter m_adapter;
    std::unique_ptr<platform::SimulatedMachine> m_machine;
    sim::ValueChangeDump m_lineDump;
    std::optional<sim::LineProbe> m_probe;
    std::string m_lineDumpPath;
    Refusal m_refusal = Refusal::None;
    bool m_saveAtEnd = false;
    bool m_nothingWillBeSaved = false;
    // What the files hold (an erased chip when there are none): a save of the same is not
    // made.
    std::optional<sim::ChipContents> m_onDisk;
    std::string m_refusalMessage;
    std::string m_messages;
    std::string m_lastFailure;
    std::function<void(const std::string&)> m_onSaveFailure;
};

// The state of the chip on LPTn, from the state of LPT1's: the same file for LPT1, and
// beside it the file with "-lpt2" or "-lpt3" before its extension (chip.hex,
// chip-lpt2.hex, chip-lpt3.hex), so that each port's chip is its own.
std::string ChipStatePathOfPort(const std::string& firstPortPath, int lpt);
