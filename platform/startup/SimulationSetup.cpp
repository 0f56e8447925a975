#include "platform/startup/SimulationSetup.h"

#include "base/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/LinkTarget.h"
#include "platform/startup/LineTraceFile.h"
#include "platform/startup/SimulatedChipSettings.h"
#include "sim/ChipStateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a file";
}

// Why path cannot hold a state file: empty when it is a regular file or nothing yet, after
// its links are followed.
std::string PathProblem(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode))
            return {};
        struct stat own {};
        const bool link = ::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
        return path + (link ? " leads through a link to " : " is ") + KindOf(info.st_mode) +
               ", not a file";
    }
    const int error = errno;
    if (error == ENOENT)
        return {}; // nothing yet, or a link to nothing yet: the first save makes the file
    return path + ": " + std::strerror(error);
}

// The folder part made canonical, so that two spellings of one state share one lock.
std::string CanonicalFolder(const std::string& file) {
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash + 1);
    char* resolved = ::realpath(folder.c_str(), nullptr);
    if (resolved == nullptr)
        return file;
    std::string canonical = resolved;
    std::free(resolved);
    if (canonical != "/")
        canonical += '/';
    return canonical + (slash == std::string::npos ? file : file.substr(slash + 1));
}

std::string FileOf(const std::string& statePath) {
    std::string file;
    if (platform::FollowLinks(statePath, file) != 0)
        return statePath;
    return CanonicalFolder(file);
}

} // namespace

std::string SimulatedPcSession::LockPath(const std::string& statePath) {
    return platform::SessionLock::LockPathFor(FileOf(statePath));
}

std::uint16_t SimulatedPcSession::PortBase(int lpt) {
    switch (lpt) {
    case 2:
        return 0x278;
    case 3:
        return 0x3BC;
    default:
        return kPortBase;
    }
}

std::string ChipStatePathOfPort(const std::string& firstPortPath, int lpt) {
    if (lpt <= 1)
        return firstPortPath;
    const std::size_t slash = firstPortPath.rfind('/');
    const std::size_t dot = firstPortPath.rfind('.');
    const bool extension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    const std::string suffix = "-lpt" + std::to_string(lpt);
    if (!extension)
        return firstPortPath + suffix;
    return firstPortPath.substr(0, dot) + suffix + firstPortPath.substr(dot);
}

SimulatedPcSession::SimulatedPcSession(std::string statePath, Use use, int lpt)
    : m_statePath(std::move(statePath)), m_stateFile(FileOf(m_statePath)) {
    if (!CheckStatePath())
        return;
    // A program that only reads makes no folder for a state that is not there.
    std::error_code ec;
    const fs::path folder = fs::path(m_statePath).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec) && use == Use::Change)
        fs::create_directories(folder, ec);
    m_stateFile = FileOf(m_statePath);
    if (!TakeLock(use))
        return;
    // Left by a program killed during a save; nobody else can be saving this state now.
    if (m_lock.IsHeld()) {
        platform::RemoveStaleTemporaryFiles(m_stateFile);
        platform::RemoveStaleTemporaryFiles(sim::ChipStateSideFile(m_stateFile));
    }

    const std::uint16_t base = PortBase(lpt);
    m_portBase = base;
    sim::ParallelPortHardware& port = m_pc.InstallPort(base, sim::PortKind::Ecp);
    m_pc.SetLptDevice(lpt, sim::SimulatedPc::LptState::Present);
    port.Attach(&m_adapter);
    m_machine = std::make_unique<platform::SimulatedMachine>(m_pc);
    m_machine->SetReportedPortBases({base});
    if (lpt != 1) // the only port of this PC is not the first one found
        m_machine->SetLptDeviceBase(lpt, base);
    m_adapter.Chip().SetPart(platform::SimulatedPartFromEnvironment(lpt));
    Load();
    // The end of every operation that changed the chip (RESET rising) saves it, so no
    // front end has to remember to.
    m_adapter.Chip().SetChangeHandler([this] { SaveAfterChange(); });
}

void SimulatedPcSession::Refuse(Refusal refusal, std::string message) {
    m_refusal = refusal;
    m_refusalMessage = std::move(message);
}

// Each file of the state must be a regular file or nothing yet, through its links: a
// device or a FIFO would be moved aside or saved over (as root even /dev/stdout), a lock
// made beside it.
bool SimulatedPcSession::CheckStatePath() {
    for (const std::string& file : {m_statePath, sim::ChipStateSideFile(m_stateFile)}) {
        if (const std::string problem = PathProblem(file); !problem.empty()) {
            Refuse(Refusal::UnusablePath, "The simulated chip cannot be kept in " + m_statePath +
                                              ": " + problem + ". Nothing was read or changed.");
            return false;
        }
    }
    return true;
}

bool SimulatedPcSession::TakeLock(Use use) {
    switch (m_lock.Acquire(LockPath(m_stateFile))) {
    case platform::SessionLock::Result::Held:
        return true;
    case platform::SessionLock::Result::InUse: {
        std::string message = "The simulated chip " + m_statePath + " is in use by another program";
        if (m_lock.Holder() != 0)
            message += " (process " + std::to_string(m_lock.Holder()) + ")";
        message += ". Only one program at a time can work on a simulated chip.";
        Refuse(Refusal::InUse, std::move(message));
        return false;
    }
    case platform::SessionLock::Result::Failed:
        break;
    }
    // Where this user may not lock (a read-only disk, another user's folder, no folder
    // yet), a program that changes nothing needs no lock: what it reads is replaced whole
    // by any save, never seen half written. It saves nothing.
    if (use == Use::ReadOnly && m_lock.NotPermittedHere())
        return true;
    Refuse(Refusal::NoLock, "The simulated chip " + m_statePath + " cannot be locked (" +
                                m_lock.Problem() +
                                "), so another program could work on it at the same time. "
                                "Nothing was read or changed.");
    return false;
}

void SimulatedPcSession::Load() {
    const sim::PartModel& part = m_adapter.Chip().Part();
    sim::ChipContents contents;
    contents.fuseByte = part.fusePowerUp;
    contents.fuseHighByte = part.fuseHighPowerUp;
    contents.part = part.name; // files that do not say which part they hold suit any
    sim::ChipStateResult loaded = sim::LoadChipState(m_stateFile, contents);
    // The state of another part cannot be this chip's: it is kept aside as an unreadable
    // one is, with the Intel HEX copy of its flash, which would else stand in for it.
    if (loaded.Ok() && contents.part != part.name) {
        loaded = {sim::ChipStateResult::Status::Malformed,
                  sim::ChipStateSideFile(m_stateFile) + ": the state of an " + contents.part +
                      ", not of the " + part.name + " in the socket",
                  sim::ChipStateSideFile(m_stateFile)};
    }
    if (loaded.Ok()) {
        m_adapter.Chip().Memory().SetContents(contents);
        m_onDisk = m_adapter.Chip().Contents();
        m_saveAtEnd = true;
        return;
    }
    // The chip starts afresh, an erased chip of its part.
    {
        sim::ChipContents fresh;
        fresh.part = part.name;
        fresh.fuseByte = part.fusePowerUp;
        fresh.fuseHighByte = part.fuseHighPowerUp;
        m_adapter.Chip().Memory().SetContents(fresh);
    }
    // Every file of the state moves aside, under one number, never overwritten: the flash
    // copy beside a damaged side file is whole and readable, and goes with it. Without the
    // lock (a program that only reads, where it cannot lock) nothing is moved.
    std::vector<std::string> kept;
    const int error =
        m_lock.IsHeld()
            ? platform::KeepAside({m_stateFile, sim::ChipStateSideFile(m_stateFile)}, kept)
            : 0;
    if (error != 0 || !m_lock.IsHeld()) {
        m_nothingWillBeSaved = true;
        const std::string why = error != 0 ? std::strerror(error) : "they are not locked";
        m_messages += "The simulated chip starts erased: " + loaded.message +
                      ". The files could not be kept aside (" + why +
                      "), so they are left as they are and nothing will be saved.\n";
        return;
    }
    m_onDisk = m_adapter.Chip().Contents(); // no files: an erased chip
    m_saveAtEnd = true;
    std::string names;
    for (const std::string& name : kept)
        names += (names.empty() ? "" : " and ") + name;
    m_messages += "The simulated chip starts erased: " + loaded.message +
                  (kept.size() == 1 ? ". The file was kept as " : ". The files were kept as ") +
                  names + ".\n";
}

SimulatedPcSession::~SimulatedPcSession() {
    if (m_refusal != Refusal::None)
        return;
    m_adapter.Chip().SetChangeHandler({});
    if (m_probe && !FinishTrace())
        std::fputs(m_lastFailure.c_str(), stderr);
    m_pc.PortAt(m_portBase)->Attach(nullptr);
    if (m_saveAtEnd && !SaveIfChanged())
        std::fputs(m_lastFailure.c_str(), stderr);
}

bool SimulatedPcSession::TraceLines(const std::string& path,
                                    const std::vector<platform::FileInUse>& inputs) {
    std::vector<platform::FileInUse> inUse = inputs;
    inUse.push_back({m_statePath, "the simulated chip's state"});
    inUse.push_back({sim::ChipStateSideFile(m_stateFile), "the simulated chip's state"});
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
    // The pins of the cable the adapter is wired as, so that a reader of the dump knows
    // where on the connector each line was seen.
    m_lineDump.Comment("adapter " + sim::DescribeCablePins(m_adapter.Wiring()));
    m_probe.emplace(m_lineDump, "adapter", sim::ProgrammingAdapterLines(m_adapter.Wiring()),
                    m_adapter);
    m_pc.PortAt(m_portBase)->Attach(&*m_probe);
    return true;
}

bool SimulatedPcSession::FinishTrace() {
    if (!m_probe)
        return true;
    m_pc.PortAt(m_portBase)->Attach(&m_adapter);
    m_probe.reset();
    if (m_lineDump.Close(platform::CurrentClock().NowMicroseconds()))
        return true;
    m_lastFailure =
        "The line trace " + m_lineDumpPath + " is not complete: " + m_lineDump.Error() + "\n";
    return false;
}

bool SimulatedPcSession::Save() {
    if (m_refusal != Refusal::None)
        return false;
    if (!m_lock.IsHeld()) { // a program that only reads, where it could not lock
        m_lastFailure = "The simulated chip could not be saved: it is not locked\n";
        m_messages += m_lastFailure;
        return false;
    }
    sim::ChipContents contents = m_adapter.Chip().Contents();
    contents.part = m_adapter.Chip().Part().name;
    const sim::ChipStateResult saved =
        sim::SaveChipState(m_stateFile, contents, platform::ReplaceFileAtomically);
    if (saved.Ok()) {
        m_onDisk = contents;
        return true;
    }
    m_lastFailure = "The simulated chip could not be saved: " + saved.message + "\n";
    m_messages += m_lastFailure;
    return false;
}

// A chip that the files hold already is not written again: nothing can be lost by not
// saving it, and a disk that has filled up since must not turn a saved chip into a failure.
bool SimulatedPcSession::SaveIfChanged() {
    if (m_onDisk && *m_onDisk == m_adapter.Chip().Contents())
        return true;
    return Save();
}

void SimulatedPcSession::SaveAfterChange() {
    if (!m_saveAtEnd)
        return; // a file we could not read stays as it is
    if (!SaveIfChanged() && m_onSaveFailure)
        m_onSaveFailure(m_lastFailure);
}

bool SimulatedPcSession::End() {
    if (m_refusal != Refusal::None || !m_saveAtEnd)
        return true;
    m_saveAtEnd = false;
    if (SaveIfChanged())
        return true;
    if (m_onSaveFailure)
        m_onSaveFailure(m_lastFailure);
    return false;
}
