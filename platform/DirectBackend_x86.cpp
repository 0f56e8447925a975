#include "platform/DirectBackend.h"

#include "platform/Trace.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <sys/io.h>

namespace platform {

namespace {

// An address any PC with a parallel port decodes; the grant is taken back at once.
constexpr unsigned long kTrialAddress = 0x378;

// Access is granted one address at a time, the first time the port layer asks for it, so
// the process never holds permission for addresses it does not use.
class DirectBackend final : public IoBackend {
public:
    std::uint8_t In(std::uint16_t address) override {
        if (!Permitted(address))
            return 0xFF;
        return inb(address);
    }

    void Out(std::uint16_t address, std::uint8_t value) override {
        if (Permitted(address))
            outb(value, address);
    }

    const char* Description() const override { return "ioperm"; }

private:
    static constexpr std::size_t kWordBits = 64;

    bool Permitted(std::uint16_t address) {
        std::atomic<std::uint64_t>& word = m_granted[address / kWordBits];
        const std::uint64_t bit = std::uint64_t{1} << (address % kWordBits);
        if ((word.load(std::memory_order_acquire) & bit) != 0)
            return true;
        std::lock_guard lock(m_mutex);
        if ((word.load(std::memory_order_relaxed) & bit) != 0)
            return true;
        if (ioperm(address, 1, 1) != 0) {
            TRACE("ioperm: no access to I/O address 0x%X (%s)\n", static_cast<unsigned>(address),
                  std::strerror(errno));
            return false;
        }
        word.fetch_or(bit, std::memory_order_release);
        return true;
    }

    std::array<std::atomic<std::uint64_t>, 65536 / kWordBits> m_granted{};
    std::mutex m_mutex;
};

} // namespace

bool DirectIoAvailable() {
    if (ioperm(kTrialAddress, 1, 1) != 0) {
        // EPERM: no CAP_SYS_RAWIO, or the kernel is locked down; ENOSYS: no ioperm at all.
        TRACE("ioperm: raw I/O is not permitted (%s), using ppdev\n", std::strerror(errno));
        return false;
    }
    ioperm(kTrialAddress, 1, 0);
    return true;
}

IoBackend& DirectIoBackend() {
    static DirectBackend backend;
    return backend;
}

} // namespace platform
