// The register set of one simulated PC parallel port, in one of its four kinds, with a
// connector that a device can be plugged into.
//
// Registers hold raw bits, as a program reads them on real hardware; the connector shows
// line levels, with the port's inversions applied (control bits 0, 1 and 3 and status
// bit 7 are inverted between register and pin). Inputs that nothing drives read high.
#pragma once

#include "sim/Connector.h"
#include "sim/IoSpace.h"

#include <cstdint>

namespace sim {

enum class PortKind {
    Spp, // output-only data latch
    Ps2, // control bit 5 turns the data lines into inputs
    Epp, // PS/2 plus the EPP registers at base + 3 to base + 7
    Ecp, // extended control register at base + 0x402; EPP registers as well
};

struct PortOptions {
    // Old ISA cards decode only ten address bits, so base + 0x400 to base + 0x402 answer
    // as the data, status and control registers.
    bool decodesTenAddressBits = false;
    // Mode field and interrupt bits that the ECR holds at power-up (ECP only).
    std::uint8_t initialEcr = 0x35;
    // Where an ECP card decodes its second register range (the ECR at highBase + 2); 0 for
    // the legacy place, base + 0x400. Cards on expansion buses put it wherever their
    // configuration says.
    std::uint16_t highBase = 0;
};

class ParallelPortHardware : public IoDevice {
public:
    ParallelPortHardware(IoSpace& io, std::uint16_t base, PortKind kind, PortOptions options = {});
    ~ParallelPortHardware() override;
    ParallelPortHardware(const ParallelPortHardware&) = delete;
    ParallelPortHardware& operator=(const ParallelPortHardware&) = delete;

    std::uint16_t Base() const { return m_base; }
    PortKind Kind() const { return m_kind; }

    // Plugs a device into the connector (not owned); nullptr unplugs it.
    void Attach(ConnectorDevice* device);
    ConnectorDevice* Attached() const { return m_device; }

    // Raw register contents, as the hardware holds them (for tests and the cable).
    std::uint8_t DataLatch() const { return m_data; }
    std::uint8_t ControlRegister() const { return m_control; }
    std::uint8_t Ecr() const { return m_ecr; }
    bool EppTimeout() const { return m_eppTimeout; }
    // Line levels on the connector.
    ConnectorOutputs Outputs() const;
    std::uint8_t StatusRegister();

    std::uint8_t Read(std::uint16_t address) override;
    void Write(std::uint16_t address, std::uint8_t value) override;

private:
    bool HasEppRegisters() const { return m_kind == PortKind::Epp || m_kind == PortKind::Ecp; }
    bool HasHighRange() const { return m_kind == PortKind::Ecp || m_options.decodesTenAddressBits; }
    std::uint16_t HighBase() const;
    // The register offset from the base that an address stands for (0x400 up for the high
    // range).
    unsigned OffsetOf(std::uint16_t address) const;
    bool DataLinesAreInputs() const;
    std::uint8_t ReadRegister(unsigned offset);
    void WriteRegister(unsigned offset, std::uint8_t value);
    void Notify();

    IoSpace& m_io;
    const std::uint16_t m_base;
    const PortKind m_kind;
    const PortOptions m_options;
    ConnectorDevice* m_device = nullptr;

    std::uint8_t m_data = 0x00;
    std::uint8_t m_control = 0x0C; // power-up: INIT high, SELECTIN low, strobe idle
    std::uint8_t m_eppAddress = 0x00;
    std::uint8_t m_eppData = 0x00;
    bool m_eppTimeout = false;
    std::uint8_t m_ecr = 0x35;
};

} // namespace sim
