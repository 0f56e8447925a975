// The programming adapter: a passive cable from the parallel-port connector to the four
// serial programming pins of an AT90S8535 that it carries.
//
//   D0 (pin 2)     -> SCK        D1 (pin 3) -> RESET
//   STROBE (pin 1) -> MOSI       MISO       -> ACK (pin 10)
//
// Lines nobody drives float high: SCK and RESET while the port's data lines are inputs,
// ACK while the chip leaves MISO open or no chip sits in the socket. The other status
// lines are not connected and read high.
#pragma once

#include "sim/At90s8535.h"
#include "sim/Connector.h"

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
    // A MISO line shorted to ground or to the supply.
    void SetMisoFault(MisoFault fault) { m_misoFault = fault; }

    // Levels on the chip's pins as the adapter last passed them on.
    bool Sck() const { return m_sck; }
    bool Reset() const { return m_reset; }
    bool Mosi() const { return m_mosi; }
    bool MisoLine() const;

    void OutputsChanged(const ConnectorOutputs& outputs) override;
    std::uint8_t StatusLines() override;

private:
    At90s8535 m_chip;
    bool m_chipPresent = true;
    MisoFault m_misoFault = MisoFault::None;
    mutable std::uint32_t m_noise = 0x2545F491u; // the noise's own sequence, the same each run
    bool m_sck = true;
    bool m_reset = true;
    bool m_mosi = true;
};

} // namespace sim
