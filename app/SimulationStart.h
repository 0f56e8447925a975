// --simulate as the window starts it: the session's warnings shown in boxes, and each
// failed save reported in a box of its own while the program runs.
#pragma once

#include "platform/startup/SimulationSetup.h"

// Returns false, having said why in a box (and on stderr), when the program must end with
// status 1 (another program holds the simulated chip, or its lock cannot be had) or 2
// (the state path names something that is not a file).
bool StartSimulation(SimulatedPcSession& session);
