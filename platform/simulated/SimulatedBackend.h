// Byte I/O on a simulated PC's I/O space.
#pragma once

#include "platform/IoBackend.h"
#include "sim/IoSpace.h"

#include <memory>

namespace platform {

std::unique_ptr<IoBackend> CreateSimulatedBackend(sim::IoSpace& io, const char* description);

} // namespace platform
