// One programming session of tarvik-cli on one port: the port claimed, the link with the
// chosen timing, the chip taken into programming mode and, whatever happens, released and
// the port given back at the end.
#pragma once

#include "isp/FastTiming.h"
#include "isp/SerialLink.h"
#include "isp/WindowTiming.h"
#include "tools/cli/CliOptions.h"

#include <memory>
#include <string>

class CParallelPort;

namespace cli {

class Programmer {
public:
    explicit Programmer(const CliOptions& options);
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    // Claims the port; Failure with status 3 and the reason when it cannot.
    void OpenPort();
    // "LPT1 (/dev/parport0, 0x378, ECP)", or the simulated PC's equivalent.
    std::string PortDescription() const;
    // Reset and Programming Enable; Failure with status 3 when the chip never echoes. A part
    // without the echo (part, or with nullptr any part of the table) answers by its
    // signature instead.
    void Begin(const isp::Part* part);
    // The part the timing follows from now on.
    void SetPart(const isp::Part& part);
    // SCK, MOSI and RESET high: the chip leaves reset and runs. Only after Begin, or after
    // DrivingLines when a command moves the lines itself.
    void Release();
    // A command is about to drive the lines by hand (probe): from now on Release, which an
    // interrupt or an error also reaches, puts them back.
    void DrivingLines() { m_begun = true; }

    CParallelPort& Port() { return *m_port; }
    isp::SerialLink& Link() { return *m_link; }
    isp::TimingPolicy& Timing() { return *m_timing; }
    // The fast timing's record of writes, or nullptr with --window-timing.
    isp::FastTiming* Fast() { return m_fast.get(); }
    std::string TimingDescription() const;

    // Throws Interrupted once SIGINT (or SIGTERM, SIGHUP, SIGPIPE) has arrived; called before every
    // instruction a command sends, so that it stops at the next one.
    static void CheckStop();
    // Installs the signal handler that CheckStop, and the engine before each instruction,
    // answer to.
    static void CatchInterrupt();
    // The signal that stopped the command, or 0.
    static int StopSignal();

private:
    const CliOptions& m_options;
    std::unique_ptr<CParallelPort> m_port;
    unsigned m_windowBit;
    unsigned m_windowByte;
    std::unique_ptr<isp::FastTiming> m_fast;
    std::unique_ptr<isp::WindowTiming> m_window;
    isp::TimingPolicy* m_timing = nullptr;
    std::unique_ptr<isp::SerialLink> m_link;
    std::unique_ptr<isp::TimingRun> m_run;
    bool m_begun = false;
};

} // namespace cli
