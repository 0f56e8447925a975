// The PC whose parallel ports the port layer drives: the real one, or a simulated PC
// chosen once per run (the --simulate option, or a test). The port layer asks it for the
// once-per-run back-end test, the two back ends and the exclusive LPT device claims.
#pragma once

#include "base/WinTypes.h"
#include "platform/IoBackend.h"
#include "platform/PortFindings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// A port the operating system reports: its base and, for a card with a second register
// range (the ECP registers), where that range starts; 0 when it has none.
struct ReportedPort {
    std::uint16_t base = 0;
    std::uint16_t baseHigh = 0;
    bool operator==(const ReportedPort&) const = default;
};

class Machine {
public:
    virtual ~Machine() = default;

    // The once-per-run test: true when the process may reach I/O ports directly.
    virtual bool DirectIoPermitted() = 0;
    // The direct back end; only used when DirectIoPermitted() said so.
    virtual IoBackend& DirectBackend() = 0;
    // Loads the driver back end; nullptr with the last error set when it is not available.
    virtual std::unique_ptr<IoBackend> LoadDriverBackend() = 0;

    // Claims the device "LPTn" exclusively without blocking. INVALID_HANDLE_VALUE with the
    // last error set when the device does not exist, may not be opened or is held elsewhere.
    virtual HANDLE OpenLptDevice(int lptNumber) = 0;
    // Releases a claim; false with the last error set when the handle is not a claim.
    virtual BOOL CloseLptDevice(HANDLE device) = 0;

    // The parallel ports the operating system reports, in its own order.
    virtual std::vector<ReportedPort> ReportedPorts() { return {}; }
    // The base address of the port behind the device LPTn, where the operating system ties
    // the device to one (on Linux, LPTn is /dev/parport(n-1) and the kernel knows its port).
    virtual std::optional<std::uint16_t> LptDeviceBase(int /*lptNumber*/) { return std::nullopt; }

    // True for a simulated PC: what is programmed there reaches no real chip, and the window
    // says so.
    virtual bool IsSimulated() const { return false; }

    // For each port the operating system reports, what keeps it from being used; empty when
    // it reports none. What the start-up report lists when the port layer cannot start.
    virtual std::vector<PortFinding> ExaminePorts() { return {}; }
};

// The machine in use: the real PC unless a simulated one has been selected.
Machine& CurrentMachine();
// Selects the machine for the whole process; nullptr goes back to the real PC.
void SelectMachine(Machine* machine);

// The real PC (its back ends are private to their own files).
Machine& RealMachine();

} // namespace platform
