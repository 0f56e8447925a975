#include "platform/PpdevBackend.h"

#include "platform/ErrorCodes.h"
#include "platform/KernelPorts.h"
#include "platform/PpdevDevice.h"
#include "platform/Trace.h"

#include <cerrno>
#include <cstring>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

namespace platform {

namespace {

constexpr std::uint8_t kControlLines = 0x0F; // STROBE, AUTOFD, INIT, SELECTIN
constexpr std::uint8_t kDirectionBit = 0x20;
constexpr std::uint8_t kAbsentRegister = 0xFF; // what a read of an empty bus returns

// ppdev reaches the data, status and control registers of a claimed port and nothing else:
// the EPP address and data registers, the ECR and any address that is no claimed port's
// read as an absent register would, and writes to them are lost. Writes to the status
// register are lost too (ppdev has no status write).
class PpdevBackend final : public IoBackend {
public:
    std::uint8_t In(std::uint16_t address) override {
        PpdevClaimsLock claims;
        unsigned offset = 0;
        PpdevClaim* claim = claims.FindRegister(address, offset);
        if (claim == nullptr)
            return kAbsentRegister;
        unsigned char value = kAbsentRegister;
        switch (offset) {
        case 0:
            if (!Request(*claim, PPRDATA, &value, "PPRDATA"))
                return kAbsentRegister;
            return value;
        case 1:
            // Raw bits: the BUSY inversion is undone by the port layer, as for direct I/O.
            if (!Request(*claim, PPRSTATUS, &value, "PPRSTATUS"))
                return kAbsentRegister;
            return value;
        default:
            if (!Request(*claim, PPRCONTROL, &value, "PPRCONTROL"))
                return kAbsentRegister;
            return static_cast<std::uint8_t>((value & kControlLines) |
                                             (claim->upperControl & ~kControlLines));
        }
    }

    void Out(std::uint16_t address, std::uint8_t value) override {
        PpdevClaimsLock claims;
        unsigned offset = 0;
        PpdevClaim* claim = claims.FindRegister(address, offset);
        if (claim == nullptr)
            return;
        switch (offset) {
        case 0: {
            unsigned char data = value;
            Request(*claim, PPWDATA, &data, "PPWDATA");
            break;
        }
        case 1:
            break;
        default: {
            // The line bits go through PPFCONTROL; the kernel keeps the direction bit out of
            // every control write, so turning the data lines around takes PPDATADIR.
            ppdev_frob_struct frob{kControlLines,
                                   static_cast<unsigned char>(value & kControlLines)};
            Request(*claim, PPFCONTROL, &frob, "PPFCONTROL");
            if (((value ^ claim->upperControl) & kDirectionBit) != 0) {
                int reverse = (value & kDirectionBit) != 0 ? 1 : 0;
                if (!Request(*claim, PPDATADIR, &reverse, "PPDATADIR"))
                    break; // the direction stays as it was, and so does its shadow bit
            }
            claim->upperControl = static_cast<std::uint8_t>(value & ~kControlLines);
            break;
        }
        }
    }

    const char* Description() const override { return "ppdev"; }

private:
    static bool Request(PpdevClaim& claim, unsigned long request, void* argument,
                        const char* name) {
        if (::ioctl(claim.fd, request, argument) == 0)
            return true;
        if (!claim.reportedFailure) {
            claim.reportedFailure = true;
            TRACE("ppdev: %s on /dev/parport%d failed (%s)\n", name, claim.portNumber,
                  std::strerror(errno));
        }
        return false;
    }
};

} // namespace

std::unique_ptr<IoBackend> LoadPpdevBackend() {
    if (!KernelHasPpdev()) {
        TRACE("ppdev: the kernel lists no ppdev driver in /proc/devices (modprobe ppdev)\n");
        SetLastError(ERROR_NO_SUCH_DEVICE);
        return nullptr;
    }
    return std::make_unique<PpdevBackend>();
}

} // namespace platform
