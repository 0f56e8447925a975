#include "platform/simulated/SimulatedMachine.h"

#include "platform/ErrorCodes.h"
#include "platform/simulated/SimulatedBackend.h"

namespace platform {

SimulatedMachine::SimulatedMachine(sim::SimulatedPc& pc)
    : m_pc(pc), m_direct(CreateSimulatedBackend(pc.Io(), "simulated PC, direct I/O")) {}

SimulatedMachine::~SimulatedMachine() {
    for (int* claim : m_claims) {
        m_pc.ReleaseLpt(*claim);
        delete claim;
    }
}

void SimulatedMachine::SetReportedPortBases(const std::vector<std::uint16_t>& bases) {
    m_reported.clear();
    for (std::uint16_t base : bases)
        m_reported.push_back({base, 0});
}

IoBackend& SimulatedMachine::DirectBackend() {
    return *m_direct;
}

std::unique_ptr<IoBackend> SimulatedMachine::LoadDriverBackend() {
    if (!m_driverAvailable) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return CreateSimulatedBackend(m_pc.Io(), "simulated PC, port driver");
}

std::optional<std::uint16_t> SimulatedMachine::LptDeviceBase(int lptNumber) {
    const auto found = m_deviceBases.find(lptNumber);
    if (found == m_deviceBases.end())
        return std::nullopt;
    return found->second;
}

std::vector<PortFinding> SimulatedMachine::ExaminePorts() {
    using State = sim::SimulatedPc::LptState;
    std::vector<PortFinding> findings;
    for (int n = 1; n <= sim::SimulatedPc::kMaxLptDevices; ++n) {
        PortFinding finding;
        finding.number = n - 1;
        switch (m_pc.GetLptDevice(n)) {
        case State::Absent:
            continue;
        case State::Present:
            break;
        case State::HeldElsewhere:
            finding.problem = PortProblem::HeldElsewhere;
            break;
        case State::AccessDenied:
            finding.problem = PortProblem::NoPermission;
            break;
        }
        findings.push_back(finding);
    }
    return findings;
}

HANDLE SimulatedMachine::OpenLptDevice(int lptNumber) {
    switch (m_pc.ClaimLpt(lptNumber)) {
    case sim::SimulatedPc::ClaimResult::Claimed:
        break;
    case sim::SimulatedPc::ClaimResult::NoSuchDevice:
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    case sim::SimulatedPc::ClaimResult::Busy:
        SetLastError(ERROR_BUSY);
        return INVALID_HANDLE_VALUE;
    case sim::SimulatedPc::ClaimResult::AccessDenied:
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    std::lock_guard lock(m_mutex);
    int* claim = new int(lptNumber);
    m_claims.insert(claim);
    return claim;
}

BOOL SimulatedMachine::CloseLptDevice(HANDLE device) {
    int* claim = static_cast<int*>(device);
    {
        std::lock_guard lock(m_mutex);
        if (m_claims.erase(claim) == 0) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    m_pc.ReleaseLpt(*claim);
    delete claim;
    return TRUE;
}

} // namespace platform
