#include "platform/startup/SimulationSetup.h"

#include "base/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/startup/LineTraceFile.h"
#include "sim/ChipStateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A name beside file that nothing has yet: <file>.unusable, or .unusable.2 and up, so that
// a file kept aside earlier is never overwritten.
std::string FreeUnusableName(const std::string& file) {
    std::string name = file + SimulatedPcSession::kUnusableSuffix;
    std::error_code ec;
    for (int n = 2; fs::symlink_status(name, ec).type() != fs::file_type::not_found; ++n)
        name = file + SimulatedPcSession::kUnusableSuffix + "." + std::to_string(n);
    return name;
}

} // namespace

SimulatedPcSession::SimulatedPcSession(std::string statePath) : m_statePath(std::move(statePath)) {
    std::error_code ec;
    const fs::path folder = fs::path(m_statePath).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        fs::create_directories(folder, ec);
    switch (m_lock.Acquire(LockPath(m_statePath))) {
    case platform::SessionLock::Result::Held:
        break;
    case platform::SessionLock::Result::InUse:
        m_inUse = true;
        m_inUseMessage = "The simulated chip " + m_statePath + " is in use by another program";
        if (m_lock.Holder() != 0)
            m_inUseMessage += " (process " + std::to_string(m_lock.Holder()) + ")";
        m_inUseMessage += ". Only one program at a time can work on a simulated chip.";
        return;
    case platform::SessionLock::Result::Failed:
        // Without the lock the state is still ours to use; we only cannot keep others out.
        m_messages += "The simulated chip " + m_statePath + " cannot be locked (" +
                      std::strerror(m_lock.Error()) +
                      "): another program on the same state could overwrite it.\n";
        break;
    }

    sim::ParallelPortHardware& port = m_pc.InstallPort(kPortBase, sim::PortKind::Ecp);
    m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
    port.Attach(&m_adapter);
    m_machine = std::make_unique<platform::SimulatedMachine>(m_pc);
    m_machine->SetReportedPortBases({kPortBase});
    Load();
    // The end of every operation that changed the chip (RESET rising) saves it, so no
    // front end has to remember to.
    m_adapter.Chip().SetChangeHandler([this] { SaveAfterChange(); });
}

void SimulatedPcSession::Load() {
    sim::ChipContents contents;
    const sim::ChipStateResult loaded = sim::LoadChipState(m_statePath, contents);
    if (loaded.Ok()) {
        m_adapter.Chip().Memory().SetContents(contents);
        m_saveAtEnd = true;
        return;
    }
    // The file is kept under another name, never overwritten, and the chip starts afresh.
    const std::string unusable = loaded.file.empty() ? m_statePath : loaded.file;
    // A device node is the machine's, not the user's (--simulate=/dev/null): it is never
    // moved, and nothing is saved over it.
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(unusable, ec).type();
    if (type == fs::file_type::character || type == fs::file_type::block ||
        type == fs::file_type::socket) {
        m_messages += "The simulated chip starts erased: " + loaded.message + ". " + unusable +
                      " is a device, so it is left as it is and nothing will be saved.\n";
        return;
    }
    const std::string kept = FreeUnusableName(unusable);
    fs::rename(unusable, kept, ec);
    if (ec) {
        m_messages += "The simulated chip starts erased: " + loaded.message +
                      ". The file could not be kept aside (" + ec.message() +
                      "), so it is left as it is and nothing will be saved.\n";
        return;
    }
    m_saveAtEnd = true;
    m_messages += "The simulated chip starts erased: " + loaded.message +
                  ". The file was kept as " + kept + ".\n";
}

SimulatedPcSession::~SimulatedPcSession() {
    if (m_inUse)
        return;
    m_adapter.Chip().SetChangeHandler({});
    if (m_probe && !FinishTrace())
        std::fputs(m_lastFailure.c_str(), stderr);
    m_pc.PortAt(kPortBase)->Attach(nullptr);
    if (m_saveAtEnd && !Save())
        std::fputs(m_lastFailure.c_str(), stderr);
}

bool SimulatedPcSession::TraceLines(const std::string& path,
                                    const std::vector<platform::FileInUse>& inputs) {
    std::vector<platform::FileInUse> inUse = inputs;
    inUse.push_back({m_statePath, "the simulated chip's state"});
    inUse.push_back({sim::ChipStateSideFile(m_statePath), "the simulated chip's state"});
    inUse.push_back({LockPath(m_statePath), "the simulated chip's lock"});
    std::string why;
    std::unique_ptr<sim::DumpOutput> file = OpenLineTraceFile(path, inUse, why);
    if (file == nullptr) {
        m_lastFailure = "Cannot write the line trace " + path + ": " + why + "\n";
        m_messages += m_lastFailure;
        return false;
    }
    m_lineDump.Open(std::move(file));
    m_lineDumpPath = path;
    m_probe.emplace(m_lineDump, "adapter", sim::ProgrammingAdapterLines(), m_adapter);
    m_pc.PortAt(kPortBase)->Attach(&*m_probe);
    return true;
}

bool SimulatedPcSession::FinishTrace() {
    if (!m_probe)
        return true;
    m_pc.PortAt(kPortBase)->Attach(&m_adapter);
    m_probe.reset();
    if (m_lineDump.Close(platform::CurrentClock().NowMicroseconds()))
        return true;
    m_lastFailure =
        "The line trace " + m_lineDumpPath + " is not complete: " + m_lineDump.Error() + "\n";
    return false;
}

bool SimulatedPcSession::Save() {
    if (m_inUse)
        return false;
    const sim::ChipStateResult saved = sim::SaveChipState(m_statePath, m_adapter.Chip().Contents(),
                                                          platform::ReplaceFileAtomically);
    if (saved.Ok())
        return true;
    m_lastFailure = "The simulated chip could not be saved: " + saved.message + "\n";
    m_messages += m_lastFailure;
    return false;
}

void SimulatedPcSession::SaveAfterChange() {
    if (!m_saveAtEnd)
        return; // a file we could not read stays as it is
    if (!Save() && m_onSaveFailure)
        m_onSaveFailure(m_lastFailure);
}

bool SimulatedPcSession::End() {
    if (m_inUse || !m_saveAtEnd)
        return true;
    m_saveAtEnd = false;
    if (Save())
        return true;
    if (m_onSaveFailure)
        m_onSaveFailure(m_lastFailure);
    return false;
}
