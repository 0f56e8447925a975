#include "sim/ProgrammingAdapter.h"

#include "base/Clock.h"

namespace sim {

// Taking the chip out removes its power; putting it back powers it up with the lines as
// the port holds them at that moment.
void ProgrammingAdapter::SetChipPresent(bool present) {
    if (present == m_chipPresent)
        return;
    const bool wasOn = ChipOn();
    m_chipPresent = present;
    if (ChipOn())
        m_chip.SetPins(m_sck, m_reset, m_mosi);
    else if (wasOn)
        m_chip.PowerOff();
}

void ProgrammingAdapter::SetSocketSchedule(SocketSchedule schedule, std::uint64_t startMs) {
    m_schedule = std::move(schedule);
    m_scheduleStartMs = startMs;
    FollowSchedule();
}

// The clock's ticks wrap after 49 days; a span is counted in the ticks' own arithmetic.
void ProgrammingAdapter::FollowSchedule() {
    if (m_schedule.Empty())
        return;
    const auto now = static_cast<std::uint32_t>(GetTickCount());
    const std::uint32_t elapsed = now - static_cast<std::uint32_t>(m_scheduleStartMs);
    SetChipPresent(m_schedule.ChipInAt(elapsed));
}

void ProgrammingAdapter::SetWiring(const CableWiring& wiring) {
    m_wiring = wiring;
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
    if (!ChipOn() || !m_chip.MisoDriven())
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
    FollowSchedule();
    m_buffersEnabled = true;
    for (int pin : m_wiring.bufferEnable)
        m_buffersEnabled = m_buffersEnabled && !OutputPinLevel(outputs, pin);
    const bool wasOn = ChipOn();
    m_powered = true;
    for (int pin : m_wiring.vcc)
        m_powered = m_powered && OutputPinLevel(outputs, pin);
    // Behind disabled buffers the chip's inputs float, and its pull-ups hold them high.
    auto level = [&](const CableLine& line) {
        return !m_buffersEnabled || (OutputPinLevel(outputs, line.pin) != line.inverted);
    };
    m_sck = level(m_wiring.sck);
    m_reset = level(m_wiring.reset);
    m_mosi = level(m_wiring.mosi);
    if (ChipOn())
        m_chip.SetPins(m_sck, m_reset, m_mosi);
    else if (wasOn)
        m_chip.PowerOff();
}

std::uint8_t ProgrammingAdapter::StatusLines() {
    FollowSchedule();
    const bool high = !m_buffersEnabled || (MisoLine() != m_wiring.miso.inverted);
    return high ? kAllStatusLines
                : static_cast<std::uint8_t>(kAllStatusLines & ~StatusLineOfPin(m_wiring.miso.pin));
}

} // namespace sim
