#include "sim/SimulatedPc.h"

namespace sim {

ParallelPortHardware& SimulatedPc::InstallPort(std::uint16_t base, PortKind kind,
                                               PortOptions options) {
    m_ports.push_back(std::make_unique<ParallelPortHardware>(m_io, base, kind, options));
    return *m_ports.back();
}

ParallelPortHardware* SimulatedPc::PortAt(std::uint16_t base) {
    for (auto& port : m_ports) {
        if (port->Base() == base)
            return port.get();
    }
    return nullptr;
}

void SimulatedPc::SetLptDevice(int lptNumber, LptState state) {
    std::lock_guard lock(m_lptMutex);
    if (ValidNumber(lptNumber))
        m_lpt[lptNumber - 1].state = state;
}

SimulatedPc::LptState SimulatedPc::GetLptDevice(int lptNumber) const {
    std::lock_guard lock(m_lptMutex);
    return ValidNumber(lptNumber) ? m_lpt[lptNumber - 1].state : LptState::Absent;
}

SimulatedPc::ClaimResult SimulatedPc::ClaimLpt(int lptNumber) {
    std::lock_guard lock(m_lptMutex);
    ++m_claimAttempts;
    if (!ValidNumber(lptNumber))
        return ClaimResult::NoSuchDevice;
    LptDevice& device = m_lpt[lptNumber - 1];
    switch (device.state) {
    case LptState::Absent:
        return ClaimResult::NoSuchDevice;
    case LptState::AccessDenied:
        return ClaimResult::AccessDenied;
    case LptState::HeldElsewhere:
        return ClaimResult::Busy;
    case LptState::Present:
        break;
    }
    if (device.claimed)
        return ClaimResult::Busy;
    device.claimed = true;
    return ClaimResult::Claimed;
}

bool SimulatedPc::ReleaseLpt(int lptNumber) {
    std::lock_guard lock(m_lptMutex);
    if (!ValidNumber(lptNumber) || !m_lpt[lptNumber - 1].claimed)
        return false;
    m_lpt[lptNumber - 1].claimed = false;
    return true;
}

bool SimulatedPc::IsLptClaimed(int lptNumber) const {
    std::lock_guard lock(m_lptMutex);
    return ValidNumber(lptNumber) && m_lpt[lptNumber - 1].claimed;
}

int SimulatedPc::ClaimAttempts() const {
    std::lock_guard lock(m_lptMutex);
    return m_claimAttempts;
}

} // namespace sim
