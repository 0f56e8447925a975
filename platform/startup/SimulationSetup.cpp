#include "platform/startup/SimulationSetup.h"

#include "base/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/startup/SimulatedChipSettings.h"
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
    m_adapter.Chip().SetPart(platform::SimulatedPartFromEnvironment());
    Load();
    // The end of every operation that changed the chip (RESET rising) saves it, so no
    // front end has to remember to.
    m_adapter.Chip().SetChangeHandler([this] { SaveAfterChange(); });
}

void SimulatedPcSession::Load() {
    const sim::PartModel& part = m_adapter.Chip().Part();
    sim::ChipContents contents;
    contents.fuseByte = part.fusePowerUp;
    contents.part = part.name; // files that do not say which part they hold suit any
    sim::ChipStateResult loaded = sim::LoadChipState(m_statePath, contents);
    // The state of another part cannot be this chip's: it is kept aside as an unreadable
    // one is, with the Intel HEX copy of its flash, which would else stand in for it.
    const bool otherPart = loaded.Ok() && contents.part != part.name;
    if (otherPart) {
        loaded = {sim::ChipStateResult::Status::Malformed,
                  sim::ChipStateSideFile(m_statePath) + ": the state of an " + contents.part +
                      ", not of the " + part.name + " in the socket",
                  sim::ChipStateSideFile(m_statePath)};
    }
    if (loaded.Ok()) {
        m_adapter.Chip().Memory().SetContents(contents);
        m_saveAtEnd = true;
        return;
    }
    if (otherPart) {
        std::error_code ec;
        if (fs::exists(m_statePath, ec))
            fs::rename(m_statePath, FreeUnusableName(m_statePath), ec);
    }
    // The file is kept under another name, never overwritten, and the chip starts afresh.
    {
        sim::ChipContents fresh;
        fresh.part = part.name;
        fresh.fuseByte = part.fusePowerUp;
        m_adapter.Chip().Memory().SetContents(fresh);
    }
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
    m_pc.PortAt(kPortBase)->Attach(nullptr);
    if (m_probe && !m_lineDump.Close(platform::CurrentClock().NowMicroseconds()))
        std::fprintf(stderr, "The line trace %s is not complete: %s\n", m_lineDumpPath.c_str(),
                     m_lineDump.Error().c_str());
    if (m_saveAtEnd && !Save())
        std::fputs(m_lastFailure.c_str(), stderr);
}

bool SimulatedPcSession::TraceLines(const std::string& path) {
    if (!m_lineDump.Open(path)) {
        m_lastFailure = "Cannot write the line trace " + path + ": " + m_lineDump.Error() + "\n";
        m_messages += m_lastFailure;
        return false;
    }
    m_lineDumpPath = path;
    // The pins of the cable the adapter is wired as, so that a reader of the dump knows
    // where on the connector each line was seen.
    m_lineDump.Comment("adapter " + sim::DescribeCablePins(m_adapter.Wiring()));
    m_probe.emplace(m_lineDump, "adapter", sim::ProgrammingAdapterLines(m_adapter.Wiring()),
                    m_adapter);
    m_pc.PortAt(kPortBase)->Attach(&*m_probe);
    return true;
}

bool SimulatedPcSession::Save() {
    if (m_inUse)
        return false;
    sim::ChipContents contents = m_adapter.Chip().Contents();
    contents.part = m_adapter.Chip().Part().name;
    const sim::ChipStateResult saved =
        sim::SaveChipState(m_statePath, contents, platform::ReplaceFileAtomically);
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
