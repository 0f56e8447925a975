#include "tools/cli/Programmer.h"

#include "isp/PartOperations.h"
#include "platform/Machine.h"
#include "platform/PortFindingText.h"
#include "platform/StopSignals.h"
#include "port/ParallelPort.h"
#include "tools/cli/ExitStatus.h"

#include <csignal>
#include <cstdio>
#include <vector>

namespace cli {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// The first signal is the one the command stops for: the message that says so may itself
// meet a closed pipe and bring SIGPIPE after it.
extern "C" void OnInterrupt(int signal) {
    if (g_interrupted == 0)
        g_interrupted = signal;
    platform::NoteStopSignal(signal);
}

// The engine asks before every instruction it sends: once a signal has come it releases the
// chip and stops the command there, wherever in the engine it is.
class StopOnSignal final : public isp::RunControl {
public:
    void KeepAlive() override {}
    bool StopRequested() const override { return g_interrupted != 0; }
};

StopOnSignal g_stopOnSignal;

const char* TypeName(CParallelPortSettings::PortType type) {
    switch (type) {
    case CParallelPortSettings::ParallelTypeSPP:
        return "SPP (output only)";
    case CParallelPortSettings::ParallelTypePS2:
        return "PS/2 (bidirectional)";
    case CParallelPortSettings::ParallelTypeEPP:
        return "EPP";
    case CParallelPortSettings::ParallelTypeECP:
        return "ECP";
    default:
        return "unknown kind";
    }
}

// What usually stands behind an error code when a port will not open.
std::string LikelyCause(DWORD code, int lpt, bool simulate) {
    switch (code) {
    case 2:
        return simulate ? "the simulated PC has LPT1 only"
                        : "no such port: is parport_pc loaded, and ppdev (modprobe ppdev)?";
    case 5:
        return "no permission: add yourself to the lp group (or run with CAP_SYS_RAWIO)";
    case 55:
        return "no parallel port device at all: modprobe parport_pc ppdev";
    case 170:
    case 32:
        return "another program holds it (lp, a printer daemon, another tarvik)";
    default:
        (void)lpt;
        return {};
    }
}

// What keeps LPTn from use as the kernel's findings say it, with the remedy: the texts of the
// window's start-up box. Empty when the findings name nothing wrong with that port.
std::string KernelFinding(int lpt) {
    platform::Machine& machine = platform::CurrentMachine();
    const std::vector<platform::PortFinding> findings = machine.ExaminePorts();
    if (findings.empty())
        return machine.IsSimulated() ? std::string() : std::string(platform::kNoKernelPortText);
    std::string others;
    for (const platform::PortFinding& finding : findings) {
        if (finding.number == lpt - 1)
            return finding.problem != platform::PortProblem::None
                       ? platform::PortFindingText(finding)
                       : std::string();
        others += " " + platform::PortFindingText(finding);
    }
    // The simulated PC says its own words about a port it lacks.
    if (machine.IsSimulated())
        return {};
    return "the kernel reports no /dev/parport" + std::to_string(lpt - 1) +
           ". The parallel ports it reports:" + others;
}

} // namespace

Programmer::Programmer(const CliOptions& options)
    : m_options(options), m_windowBit(options.bitDelay), m_windowByte(options.byteDelay) {
    if (options.windowTiming) {
        m_window = std::make_unique<isp::WindowTiming>(m_windowBit, m_windowByte);
        m_timing = m_window.get();
    } else {
        // The bit delay factor stretches the measured half period, as it stretches the
        // window's busy-wait.
        m_fast =
            std::make_unique<isp::FastTiming>(options.sckUs * options.bitDelay, options.byteDelay);
        m_timing = m_fast.get();
    }
}

Programmer::~Programmer() {
    Release();
    m_run.reset();
    if (m_port)
        m_port->Close();
}

void Programmer::OpenPort() {
    const std::string name = "LPT" + std::to_string(m_options.lpt);
    try {
        m_port = std::make_unique<CParallelPort>();
        m_port->Open(m_options.lpt);
    } catch (const CParallelException& e) {
        // The port layer's code says little on Linux (a port held by lp and a machine
        // without ports both end in "no device"); the kernel's findings say what it is.
        if (const std::string finding = KernelFinding(m_options.lpt); !finding.empty())
            throw Failure{kPortOrAdapter, name + ": " + finding};
        std::string message = name + ": " + e.GetErrorMessage();
        while (!message.empty() &&
               (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
        if (const std::string cause = LikelyCause(e.m_dwError, m_options.lpt, m_options.simulate);
            !cause.empty())
            message += " (" + cause + ")";
        throw Failure{kPortOrAdapter, message};
    }
    m_link = std::make_unique<isp::SerialLink>(*m_port, *m_timing);
    m_link->SetWiring(m_options.adapter.wiring);
    m_link->SetRunControl(&g_stopOnSignal);
}

std::string Programmer::PortDescription() const {
    const CParallelPortSettings settings = m_port->GetSettings();
    char base[16];
    std::snprintf(base, sizeof base, "0x%03X", settings.m_nBaseAddress);
    const std::string node = m_options.simulate
                                 ? std::string("simulated PC")
                                 : "/dev/parport" + std::to_string(m_options.lpt - 1);
    return "LPT" + std::to_string(m_options.lpt) + " (" + node + ", " + base + ", " +
           TypeName(settings.m_Type) + ")";
}

std::string Programmer::TimingDescription() const {
    if (m_fast)
        return "bit clock half period " + std::to_string(m_fast->HalfPeriodMicroseconds()) +
               " us, written bytes polled for up to " +
               std::to_string(m_fast->ByteWaitBoundMicroseconds() / 1000) + " ms";
    return "the window's timing: bit delay " + std::to_string(m_options.bitDelay) +
           ", byte delay " + std::to_string(m_options.byteDelay);
}

void Programmer::Begin(const isp::Part* part) {
    CheckStop();
    m_run = std::make_unique<isp::TimingRun>(*m_timing);
    m_begun = true;
    if (!isp::EnterProgramming(*m_link, part))
        throw Failure{kPortOrAdapter,
                      "No chip answers on " + PortDescription() +
                          ": Programming Enable was not echoed in 32 attempts. Check that the "
                          "adapter is in this port and the target has power, or run "
                          "'tarvik-cli probe'."};
}

void Programmer::SetPart(const isp::Part& part) {
    if (m_fast)
        m_fast->SetPart(part);
    if (m_window)
        m_window->SetPart(part);
}

void Programmer::Release() {
    if (!m_begun)
        return;
    m_begun = false;
    m_link->EndProgram();
}

void Programmer::CheckStop() {
    if (g_interrupted != 0)
        throw Interrupted{static_cast<int>(g_interrupted)};
}

int Programmer::StopSignal() {
    return static_cast<int>(g_interrupted);
}

void Programmer::CatchInterrupt() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : platform::kStopSignalsAndClosedPipe)
        sigaddset(&action.sa_mask, signal); // one handler at a time
    action.sa_flags = 0;
    // SIGTERM and SIGHUP (a killed make, a closed terminal) end the same way, and so does
    // SIGPIPE (the reader of the output went away), so that the chip is released and the
    // simulated chip's state saved whichever arrives.
    for (int signal : platform::kStopSignalsAndClosedPipe)
        platform::CatchUnlessIgnored(signal, action);
}

} // namespace cli
