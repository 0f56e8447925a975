// Reads back a Value Change Dump of one-bit signals: the declared signals (scope.name) and
// every change in file order, so that tests check what a viewer would show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct VcdChange {
    std::uint64_t time; // in the file's timescale
    std::string signal; // "scope.name"
    bool high;
};

struct VcdFile {
    std::string timescale;
    std::vector<std::string> signals; // in declaration order
    std::vector<VcdChange> changes;
    std::uint64_t endTime = 0; // the last time stamp
    std::string error;         // not empty when the file is not a dump we understand
};

VcdFile ReadVcd(const std::string& path);

// Bytes clocked in on the rising edges of `clock` while `select` is low, most significant
// bit first, sampling `data` as it stood just before the edge (SPI mode 0).
std::vector<std::uint8_t> ClockedBytes(const VcdFile& vcd, const std::string& clock,
                                       const std::string& data, const std::string& select);

} // namespace testing_support
