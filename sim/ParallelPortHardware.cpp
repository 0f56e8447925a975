#include "sim/ParallelPortHardware.h"

namespace sim {

namespace {

constexpr std::uint8_t kControlInversion = 0x0B; // STROBE, AUTOFD, SELECTIN
constexpr std::uint8_t kStatusInversion = 0x80;  // BUSY
constexpr std::uint8_t kDirectionBit = 0x20;
constexpr std::uint8_t kEcrModeMask = 0xE0;
constexpr std::uint8_t kEcrModeSpp = 0x00;
constexpr std::uint8_t kEcrFifoEmpty = 0x01;
constexpr std::uint8_t kEcrFifoFull = 0x02;
constexpr unsigned kEcrOffset = 0x402;

} // namespace

ParallelPortHardware::ParallelPortHardware(IoSpace& io, std::uint16_t base, PortKind kind,
                                           PortOptions options)
    : m_io(io), m_base(base), m_kind(kind), m_options(options),
      m_ecr(static_cast<std::uint8_t>((options.initialEcr & ~kEcrFifoFull) | kEcrFifoEmpty)) {
    m_io.Map(base, HasEppRegisters() ? 8 : 3, *this);
    if (HasHighRange())
        m_io.Map(HighBase(), 3, *this);
}

ParallelPortHardware::~ParallelPortHardware() {
    m_io.Unmap(m_base, HasEppRegisters() ? 8 : 3);
    if (HasHighRange())
        m_io.Unmap(HighBase(), 3);
}

std::uint16_t ParallelPortHardware::HighBase() const {
    if (m_kind == PortKind::Ecp && m_options.highBase != 0)
        return m_options.highBase;
    return static_cast<std::uint16_t>(m_base + 0x400);
}

unsigned ParallelPortHardware::OffsetOf(std::uint16_t address) const {
    const std::uint16_t high = HighBase();
    if (HasHighRange() && address >= high && address < high + 3)
        return 0x400u + (address - high);
    return static_cast<unsigned>(address - m_base);
}

void ParallelPortHardware::Attach(ConnectorDevice* device) {
    m_device = device;
    Notify();
}

bool ParallelPortHardware::DataLinesAreInputs() const {
    if ((m_control & kDirectionBit) == 0)
        return false;
    switch (m_kind) {
    case PortKind::Spp:
        return false; // the direction bit is not implemented
    case PortKind::Ps2:
    case PortKind::Epp:
        return true;
    case PortKind::Ecp:
        return (m_ecr & kEcrModeMask) != kEcrModeSpp; // standard mode ignores it
    }
    return false;
}

ConnectorOutputs ParallelPortHardware::Outputs() const {
    ConnectorOutputs outputs;
    outputs.dataDriven = !DataLinesAreInputs();
    outputs.data = outputs.dataDriven ? m_data : 0xFF;
    outputs.control = static_cast<std::uint8_t>((m_control ^ kControlInversion) & 0x0F);
    return outputs;
}

std::uint8_t ParallelPortHardware::StatusRegister() {
    const std::uint8_t lines = m_device != nullptr ? m_device->StatusLines() : kAllStatusLines;
    std::uint8_t raw = static_cast<std::uint8_t>(((lines & kAllStatusLines) ^ kStatusInversion));
    raw |= 0x06; // bits 1 and 2 are not implemented and read high
    if (HasEppRegisters())
        raw |= m_eppTimeout ? 0x01 : 0x00;
    else
        raw |= 0x01;
    return raw;
}

void ParallelPortHardware::Notify() {
    if (m_device != nullptr)
        m_device->OutputsChanged(Outputs());
}

std::uint8_t ParallelPortHardware::Read(std::uint16_t address) {
    const unsigned offset = OffsetOf(address);
    if (offset >= 0x400) {
        if (m_options.decodesTenAddressBits && m_kind != PortKind::Ecp)
            return ReadRegister(offset - 0x400);
        if (offset == kEcrOffset)
            return m_ecr;
        return 0xFF; // FIFO and configuration registers: not modelled
    }
    return ReadRegister(offset);
}

void ParallelPortHardware::Write(std::uint16_t address, std::uint8_t value) {
    const unsigned offset = OffsetOf(address);
    if (offset >= 0x400) {
        if (m_options.decodesTenAddressBits && m_kind != PortKind::Ecp) {
            WriteRegister(offset - 0x400, value);
        } else if (offset == kEcrOffset) {
            // The FIFO bits are read-only: the FIFO is always empty here.
            m_ecr = static_cast<std::uint8_t>((value & ~(kEcrFifoEmpty | kEcrFifoFull)) |
                                              kEcrFifoEmpty);
            Notify();
        }
        return;
    }
    WriteRegister(offset, value);
}

std::uint8_t ParallelPortHardware::ReadRegister(unsigned offset) {
    switch (offset) {
    case 0:
        if (DataLinesAreInputs())
            return m_device != nullptr ? m_device->DataLines() : 0xFF;
        return m_data;
    case 1:
        return StatusRegister();
    case 2:
        return m_control;
    case 3:
        // No EPP peripheral answers the address cycle: the cycle times out and the port
        // returns what its bus latch holds.
        m_eppTimeout = true;
        return m_eppAddress;
    default:
        m_eppTimeout = true;
        return m_eppData;
    }
}

void ParallelPortHardware::WriteRegister(unsigned offset, std::uint8_t value) {
    switch (offset) {
    case 0:
        m_data = value;
        Notify();
        break;
    case 1:
        // Writing the status register only matters on EPP ports: writing 1 to bit 0
        // clears the time-out flag on some chips, writing 0 on others.
        if (HasEppRegisters())
            m_eppTimeout = false;
        break;
    case 2:
        m_control = value;
        Notify();
        break;
    case 3:
        m_eppAddress = value;
        m_eppTimeout = true;
        break;
    default:
        m_eppData = value;
        m_eppTimeout = true;
        break;
    }
}

} // namespace sim
