#include "platform/ErrorCodes.h"
#include "platform/Machine.h"

namespace platform {

namespace {

// The real PC. Until its back ends exist it offers no port at all, so that the program
// reports that no parallel port is available instead of touching hardware blindly.
class RealPc final : public Machine {
public:
    bool DirectIoPermitted() override { return false; }
    IoBackend& DirectBackend() override { return m_none; }
    std::unique_ptr<IoBackend> LoadDriverBackend() override {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    HANDLE OpenLptDevice(int) override {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    BOOL CloseLptDevice(HANDLE) override {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }

private:
    class NoBackend final : public IoBackend {
    public:
        std::uint8_t In(std::uint16_t) override { return 0xFF; }
        void Out(std::uint16_t, std::uint8_t) override {}
        const char* Description() const override { return "none"; }
    } m_none;
};

} // namespace

Machine& RealMachine() {
    static RealPc machine;
    return machine;
}

} // namespace platform
