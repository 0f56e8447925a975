// The simulated chip of --simulate can be made into another part or a faulty
// one, for tests and demonstrations, through the environment variable TARVIK_SIM_CHIP: a
// comma-separated list of
//
//   part=at90s2313         another part of the family (its name or short id): its sizes,
//                          signature, busy values, lock and fuse bits, echo, write times
//   signature=1E9301       another part's three signature bytes
//   flash-write-us=6000    a slower (or faster) flash write, in microseconds, at most 1000000
//   eeprom-write-us=6000   the same for the EEPROM
//   miso=low | miso=high   MISO shorted to ground or to the supply
//   miso=noisy             MISO picks up noise: in programming mode one bit in 16 reads inverted
//   clock=crystal          what the board offers the chip as a clock besides its own RC
//                          oscillator: none (the default), external, rc, watch-crystal,
//                          crystal
//   socket=empty           no chip in the adapter
//   socket=out:1.5,in:2,...
//                          a chip that leaves and enters the socket over time: each span
//                          is in (a chip in the socket) or out (none) and how long it lasts,
//                          in seconds of the clock (at most three decimals, at most an hour
//                          a span) from the start of the program; after the last span the
//                          socket stays as it is. The chip that comes back is the same chip.
//   adapter=stk200         the adapter wired as a cable of the adapters table (or the
//                          user's own), found through the lookup the program gives
//   reset=9,sck=6,...      the adapter wired as this cable (see platform/AdapterWiring.h:
//                          the reset, sck, mosi, miso, vcc, buff, led and end items)
//
// The text is read whole before anything is built, so that a setting that is not understood
// ends a program before it has touched the chip's state or any other file.
#pragma once

#include "platform/startup/SimulatedAdapterWiring.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SocketSchedule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The longest write time a setting may ask for: a second is already far beyond any part's.
inline constexpr std::uint64_t kLongestSimulatedWriteUs = 1'000'000;

// What the settings change; whatever is unset stays as the chip has it.
struct SimulatedChipSettings {
    const sim::PartModel* part = nullptr;
    std::optional<std::array<std::uint8_t, 3>> signature;
    std::optional<std::uint64_t> flashWriteUs;
    std::optional<std::uint64_t> eepromWriteUs;
    std::optional<sim::ProgrammingAdapter::MisoFault> miso;
    bool socketEmpty = false;
    std::optional<sim::SocketSchedule> socketSchedule;
    std::optional<sim::BoardClock> boardClock;
    // The cable the adapter is wired as, and its name for the line trace.
    std::optional<AdapterWiring> wiring;
    std::string wiringName;
};

// Reads the text into settings; the reason when it is not understood, empty otherwise.
// adapter=NAME is refused without a lookup.
std::string ParseSimulatedChipSettings(const std::string& text, SimulatedChipSettings& settings,
                                       const AdapterLookup& lookup = {});

// The ports that carry an adapter and its chip on the simulated PC: TARVIK_SIM_PORTS, a
// comma-separated list of 1 to 3 (LPT1 to LPT3); LPT1 alone when it is unset. A program
// builds the PC of the one port it drives; a port not in the list is not there. False (with
// the reason) when the list is not understood.
bool SimulatedPortsFromEnvironment(std::vector<int>& ports, std::string& error);

// The variable that holds the settings of the chip on LPTn: TARVIK_SIM_CHIP_LPT2 or
// TARVIK_SIM_CHIP_LPT3 when it is set, TARVIK_SIM_CHIP otherwise (and always for LPT1).
std::string SimulatedChipVariable(int lpt = 1);

// The same for the value of that variable (nothing to change when it is unset); every
// program that runs on the simulated PC reads it once, so they all see the same chip.
std::string SimulatedChipSettingsFromEnvironment(SimulatedChipSettings& settings,
                                                 const AdapterLookup& lookup = {}, int lpt = 1);

// Makes the adapter's chip what the settings say.
void ApplySimulatedChipSettings(const SimulatedChipSettings& settings,
                                sim::ProgrammingAdapter& adapter);

// The part TARVIK_SIM_CHIP names (the AT90S8535 when it names none, or none the simulated
// chip can be): what a session's chip is before its state is read.
const sim::PartModel& SimulatedPartFromEnvironment(int lpt = 1);

} // namespace platform
