#include "sim/ProgrammingAdapter.h"

namespace sim {

namespace {

constexpr std::uint8_t kSckLine = 0x01;   // D0
constexpr std::uint8_t kResetLine = 0x02; // D1

} // namespace

// Taking the chip out removes its power; putting it back powers it up with the lines as
// the port holds them at that moment.
void ProgrammingAdapter::SetChipPresent(bool present) {
    if (present == m_chipPresent)
        return;
    m_chipPresent = present;
    if (present)
        m_chip.SetPins(m_sck, m_reset, m_mosi);
    else
        m_chip.PowerOff();
}

bool ProgrammingAdapter::MisoLine() const {
    switch (m_misoFault) {
    case MisoFault::StuckLow:
        return false;
    case MisoFault::StuckHigh:
        return true;
    case MisoFault::None:
    case MisoFault::Noisy:
        break;
    }
    if (!m_chipPresent || !m_chip.MisoDriven())
        return true;
    if (m_misoFault == MisoFault::Noisy && m_chip.InProgrammingMode()) {
        // A xorshift step per sample; one sample in 16 flips.
        m_noise ^= m_noise << 13;
        m_noise ^= m_noise >> 17;
        m_noise ^= m_noise << 5;
        if ((m_noise & 0x0F) == 0)
            return !m_chip.Miso();
    }
    return m_chip.Miso();
}

void ProgrammingAdapter::OutputsChanged(const ConnectorOutputs& outputs) {
    const std::uint8_t data = outputs.dataDriven ? outputs.data : 0xFF;
    m_sck = (data & kSckLine) != 0;
    m_reset = (data & kResetLine) != 0;
    m_mosi = (outputs.control & kStrobe) != 0;
    if (m_chipPresent)
        m_chip.SetPins(m_sck, m_reset, m_mosi);
}

std::uint8_t ProgrammingAdapter::StatusLines() {
    return MisoLine() ? kAllStatusLines : static_cast<std::uint8_t>(kAllStatusLines & ~kAck);
}

} // namespace sim
