// The simulated chip of --simulate can be made into another part or a faulty
// one, for tests and demonstrations, through the environment variable TARVIK_SIM_CHIP: a
// comma-separated list of
//
//   signature=1E9301       another part's three signature bytes
//   flash-write-us=6000    a slower (or faster) flash write, in microseconds
//   eeprom-write-us=6000   the same for the EEPROM
//   miso=low | miso=high   MISO shorted to ground or to the supply
//   socket=empty           no chip in the adapter
//   adapter=stk200         the adapter wired as a cable of the adapters table (or the
//                          user's own), found through the lookup the program gives
//   reset=9,sck=6,...      the adapter wired as this cable (see platform/AdapterWiring.h:
//                          the reset, sck, mosi, miso, vcc, buff, led and end items)
#pragma once

#include "platform/startup/SimulatedAdapterWiring.h"
#include "sim/ProgrammingAdapter.h"

#include <string>

namespace platform {

// Applies the settings; the reason when the text is not understood, empty otherwise.
// adapter=NAME is refused without a lookup.
std::string ApplySimulatedChipSettings(const std::string& text, sim::ProgrammingAdapter& adapter,
                                       const AdapterLookup& lookup = {});

// The same for the value of TARVIK_SIM_CHIP, when it is set; every program that runs on the
// simulated PC calls this once, so they all see the same chip.
std::string ApplySimulatedChipSettingsFromEnvironment(sim::ProgrammingAdapter& adapter,
                                                      const AdapterLookup& lookup = {});

} // namespace platform
