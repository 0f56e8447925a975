#include "platform/simulated/SimulatedBackend.h"

namespace platform {

namespace {

class SimulatedBackend final : public IoBackend {
public:
    SimulatedBackend(sim::IoSpace& io, const char* description)
        : m_io(io), m_description(description) {}
    std::uint8_t In(std::uint16_t address) override { return m_io.Read(address); }
    void Out(std::uint16_t address, std::uint8_t value) override { m_io.Write(address, value); }
    const char* Description() const override { return m_description; }

private:
    sim::IoSpace& m_io;
    const char* m_description;
};

} // namespace

std::unique_ptr<IoBackend> CreateSimulatedBackend(sim::IoSpace& io, const char* description) {
    return std::make_unique<SimulatedBackend>(io, description);
}

} // namespace platform
