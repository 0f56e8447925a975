// Wires the simulated programming adapter as a cable of the adapters table or the user's
// own: the --simulate set-up's bridge from a wiring as the programs know it to the
// simulated hardware's own plain description.
#pragma once

#include "platform/AdapterWiring.h"
#include "sim/ProgrammingAdapter.h"

#include <functional>
#include <string>

namespace platform {

// Finds the cable called `name`: fills `wiring` and returns empty, or returns the reason.
using AdapterLookup = std::function<std::string(const std::string& name, AdapterWiring& wiring)>;

sim::CableWiring ToCableWiring(const std::string& name, const AdapterWiring& wiring);

inline void WireSimulatedAdapter(sim::ProgrammingAdapter& adapter, const std::string& name,
                                 const AdapterWiring& wiring) {
    adapter.SetWiring(ToCableWiring(name, wiring));
}

} // namespace platform
