// The programming adapter: a cable from the parallel-port connector to the four serial
// programming pins of an AT90S8535 that it carries, wired as any programming cable (see
// sim/CableWiring.h). The default cable:
//
//   D0 (pin 2)     -> SCK        D1 (pin 3) -> RESET
//   STROBE (pin 1) -> MOSI       MISO       -> ACK (pin 10)
//
// Lines nobody drives float high: SCK and RESET while the port's data lines are inputs,
// ACK while the chip leaves MISO open or no chip sits in the socket. The other status
// lines are not connected and read high. A cable with line buffers passes nothing while
// any of its buffer-enable pins is high: the chip's lines float high (pull-ups) and so
// does MISO on the connector. A cable that feeds the chip from VCC pins powers it only
// while all of them are high.
#pragma once

#include "sim/At90s8535.h"
#include "sim/CableWiring.h"
#include "sim/Connector.h"
#include "sim/SocketSchedule.h"

#include <cstdint>

namespace sim {

class ProgrammingAdapter : public ConnectorDevice {
public:
    // Noisy: a long cable near a motor; once the chip is in programming mode, about one bit
    // in 16 that it sends reads inverted.
    enum class MisoFault { None, StuckLow, StuckHigh, Noisy };

    At90s8535& Chip() { return m_chip; }
    const At90s8535& Chip() const { return m_chip; }

    // An empty socket: the chip sees nothing and MISO floats high. A chip put back in
    // powers up with the lines as they are then.
    void SetChipPresent(bool present);
    bool ChipPresent() const { return m_chipPresent; }
    // From now on the chip leaves and enters the socket as the schedule says, `startMs`
    // being its start on the process clock; the socket is brought up to date whenever the
    // port's lines are written or read, which is when anybody could notice.
    void SetSocketSchedule(SocketSchedule schedule, std::uint64_t startMs);
    // A MISO line shorted to ground or to the supply.
    void SetMisoFault(MisoFault fault) { m_misoFault = fault; }

    // Rewires the cable; the chip sees the lines through the new wiring from the port's
    // next write on.
    void SetWiring(const CableWiring& wiring);
    const CableWiring& Wiring() const { return m_wiring; }
    // Every buffer-enable pin low: the lines reach the chip.
    bool BuffersEnabled() const { return m_buffersEnabled; }
    // The chip has power (always, for a cable without VCC pins).
    bool Powered() const { return m_powered; }

    // Levels on the chip's pins as the adapter last passed them on.
    bool Sck() const { return m_sck; }
    bool Reset() const { return m_reset; }
    bool Mosi() const { return m_mosi; }
    // The level on the chip's MISO pin.
    bool MisoLine() const;

    void OutputsChanged(const ConnectorOutputs& outputs) override;
    std::uint8_t StatusLines() override;

private:
    bool ChipOn() const { return m_chipPresent && m_powered; }
    void PassLines();
    void FollowSchedule();

    At90s8535 m_chip;
    CableWiring m_wiring;
    bool m_chipPresent = true;
    bool m_powered = true;
    bool m_buffersEnabled = true;
    MisoFault m_misoFault = MisoFault::None;
    SocketSchedule m_schedule;
    std::uint64_t m_scheduleStartMs = 0;
    mutable std::uint32_t m_noise = 0x2545F491u; // the noise's own sequence, the same each run
    bool m_sck = true;
    bool m_reset = true;
    bool m_mosi = true;
};

} // namespace sim
