// The file named by --trace-lines as the output of the simulated PC's Value Change Dump,
// opened and written by the rules of platform/TraceFile.h.
#pragma once

#include "platform/TraceFile.h"
#include "sim/ValueChangeDump.h"

#include <memory>
#include <string>
#include <vector>

// nullptr with the reason in error when path cannot be a trace (see TraceFile::Open).
std::unique_ptr<sim::DumpOutput> OpenLineTraceFile(const std::string& path,
                                                   const std::vector<platform::FileInUse>& inUse,
                                                   std::string& error);
