#include "platform/DirectBackend.h"
#include "platform/KernelPorts.h"
#include "platform/Machine.h"
#include "platform/PpdevBackend.h"
#include "platform/PpdevDevice.h"

namespace platform {

namespace {

// The PC the program runs on: direct I/O when the kernel grants it, ppdev otherwise, and
// the LPT devices claimed through ppdev in either case.
class RealPc final : public Machine {
public:
    bool DirectIoPermitted() override { return DirectIoAvailable(); }
    IoBackend& DirectBackend() override { return DirectIoBackend(); }
    std::unique_ptr<IoBackend> LoadDriverBackend() override { return LoadPpdevBackend(); }
    HANDLE OpenLptDevice(int lptNumber) override { return ClaimPpdevPort(lptNumber); }
    BOOL CloseLptDevice(HANDLE device) override { return ReleasePpdevPort(device); }

    std::optional<std::uint16_t> LptDeviceBase(int lptNumber) override {
        if (lptNumber < 1 || lptNumber > kMaxKernelPorts)
            return std::nullopt;
        if (const std::optional<KernelPort> port = ReadKernelPort(lptNumber - 1))
            return port->base;
        return std::nullopt;
    }

    std::vector<PortFinding> ExaminePorts() override { return ExamineKernelPorts(); }

    // Ports on expansion cards: the kernel's parportN in order.
    std::vector<ReportedPort> ReportedPorts() override {
        std::vector<ReportedPort> ports;
        for (const KernelPort& port : ReadKernelPorts())
            ports.push_back({port.base, port.baseHigh});
        return ports;
    }
};

} // namespace

Machine& RealMachine() {
    static RealPc machine;
    return machine;
}

} // namespace platform
