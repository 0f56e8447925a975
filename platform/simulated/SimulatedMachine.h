// The simulated PC as the machine of the port layer: direct I/O reaches its I/O space, and
// its LPT devices are claimed like the real ones. Tests can withhold direct I/O to send the
// port layer through its driver back end, and can make that driver unavailable.
#pragma once

#include "platform/Machine.h"
#include "sim/SimulatedPc.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace platform {

class SimulatedMachine final : public Machine {
public:
    explicit SimulatedMachine(sim::SimulatedPc& pc);
    ~SimulatedMachine() override;

    sim::SimulatedPc& Pc() { return m_pc; }

    void SetDirectIoPermitted(bool permitted) { m_directIoPermitted = permitted; }
    void SetDriverAvailable(bool available) { m_driverAvailable = available; }
    // Ports the simulated system reports; SetReportedPortBases reports them without a
    // second register range.
    void SetReportedPorts(std::vector<ReportedPort> ports) { m_reported = std::move(ports); }
    void SetReportedPortBases(const std::vector<std::uint16_t>& bases);
    // Ties LPTn to the port at a base address, as a kernel does (by default nothing is tied).
    void SetLptDeviceBase(int lptNumber, std::uint16_t base) { m_deviceBases[lptNumber] = base; }

    bool DirectIoPermitted() override { return m_directIoPermitted; }
    IoBackend& DirectBackend() override;
    std::unique_ptr<IoBackend> LoadDriverBackend() override;
    HANDLE OpenLptDevice(int lptNumber) override;
    BOOL CloseLptDevice(HANDLE device) override;
    std::vector<ReportedPort> ReportedPorts() override { return m_reported; }
    std::optional<std::uint16_t> LptDeviceBase(int lptNumber) override;
    bool IsSimulated() const override { return true; }
    // The simulated PC's LPT devices as a kernel would report them: LPTn as /dev/parport(n-1).
    std::vector<PortFinding> ExaminePorts() override;

private:
    sim::SimulatedPc& m_pc;
    std::unique_ptr<IoBackend> m_direct;
    bool m_directIoPermitted = true;
    bool m_driverAvailable = true;
    std::vector<ReportedPort> m_reported;
    std::map<int, std::uint16_t> m_deviceBases;
    std::mutex m_mutex;
    std::set<int*> m_claims; // one heap cell per claim, holding the LPT number
};

// Selects a simulated machine for the lifetime of the object.
class ScopedMachine {
public:
    explicit ScopedMachine(Machine& machine) { SelectMachine(&machine); }
    ~ScopedMachine() { SelectMachine(nullptr); }
    ScopedMachine(const ScopedMachine&) = delete;
    ScopedMachine& operator=(const ScopedMachine&) = delete;
};

} // namespace platform
