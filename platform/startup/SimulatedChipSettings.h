// The simulated chip of --simulate can be made into another part or a faulty
// one, for tests and demonstrations, through the environment variable TARVIK_SIM_CHIP: a
// comma-separated list of
//
//   part=at90s2313         another part of the family (its name or short id): its sizes,
//                          signature, busy values, lock and fuse bits, echo, write times
//   signature=1E9301       another part's three signature bytes
//   flash-write-us=6000    a slower (or faster) flash write, in microseconds
//   eeprom-write-us=6000   the same for the EEPROM
//   miso=low | miso=high   MISO shorted to ground or to the supply
//   socket=empty           no chip in the adapter
#pragma once

#include "sim/ProgrammingAdapter.h"

#include <string>

namespace platform {

// Applies the settings; the reason when the text is not understood, empty otherwise. A
// part other than the chip's puts a new, erased chip of that part into the socket.
std::string ApplySimulatedChipSettings(const std::string& text, sim::ProgrammingAdapter& adapter);

// The same for the value of TARVIK_SIM_CHIP, when it is set; every program that runs on the
// simulated PC calls this once, so they all see the same chip.
std::string ApplySimulatedChipSettingsFromEnvironment(sim::ProgrammingAdapter& adapter);

// The part TARVIK_SIM_CHIP names (the AT90S8535 when it names none, or none the simulated
// chip can be): what a session's chip is before its state is read.
const sim::PartModel& SimulatedPartFromEnvironment();

} // namespace platform
