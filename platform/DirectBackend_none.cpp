#include "platform/DirectBackend.h"

#include "platform/Trace.h"

namespace platform {

namespace {

// This processor has no I/O instructions: nothing answers, nothing is written.
class NoDirectBackend final : public IoBackend {
public:
    std::uint8_t In(std::uint16_t) override { return 0xFF; }
    void Out(std::uint16_t, std::uint8_t) override {}
    const char* Description() const override { return "ioperm (not on this processor)"; }
};

} // namespace

bool DirectIoAvailable() {
    TRACE("ioperm: this processor has no I/O instructions, using ppdev\n");
    return false;
}

IoBackend& DirectIoBackend() {
    static NoDirectBackend backend;
    return backend;
}

} // namespace platform
