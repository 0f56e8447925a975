// A simulated PC: its I/O space, the parallel-port hardware installed in it, and the
// operating system's LPT devices, each present, absent, held by another program or closed
// to this user.
#pragma once

#include "sim/IoSpace.h"
#include "sim/ParallelPortHardware.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sim {

class SimulatedPc {
public:
    static constexpr int kMaxLptDevices = 8;

    enum class LptState { Absent, Present, HeldElsewhere, AccessDenied };
    enum class ClaimResult { Claimed, NoSuchDevice, Busy, AccessDenied };

    SimulatedPc() = default;
    SimulatedPc(const SimulatedPc&) = delete;
    SimulatedPc& operator=(const SimulatedPc&) = delete;

    IoSpace& Io() { return m_io; }

    // Installs port hardware at a base address; the PC owns it.
    ParallelPortHardware& InstallPort(std::uint16_t base, PortKind kind, PortOptions options = {});
    ParallelPortHardware* PortAt(std::uint16_t base);

    // The operating system's device LPTn (n from 1); every device starts absent.
    void SetLptDevice(int lptNumber, LptState state);
    LptState GetLptDevice(int lptNumber) const;

    // An exclusive claim of LPTn, as a program's open of the device.
    ClaimResult ClaimLpt(int lptNumber);
    // Releases a claim; false when LPTn was not claimed by us.
    bool ReleaseLpt(int lptNumber);
    bool IsLptClaimed(int lptNumber) const;
    // Claims made so far, successful or not (for tests).
    int ClaimAttempts() const;

private:
    struct LptDevice {
        LptState state = LptState::Absent;
        bool claimed = false;
    };
    static bool ValidNumber(int n) { return n >= 1 && n <= kMaxLptDevices; }

    IoSpace m_io;
    std::vector<std::unique_ptr<ParallelPortHardware>> m_ports;
    mutable std::mutex m_lptMutex;
    std::array<LptDevice, kMaxLptDevices> m_lpt{};
    int m_claimAttempts = 0;
};

} // namespace sim
