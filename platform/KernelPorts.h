// The parallel ports the Linux kernel has found, as it shows them in
// /proc/sys/dev/parport/parportN/base-addr: parportN is also /dev/parportN, the node that
// ppdev claims.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct KernelPort {
    int number = 0;             // N of parportN
    std::uint16_t base = 0;     // data register; status and control follow it
    std::uint16_t baseHigh = 0; // the ECP register block (ECR at baseHigh + 2); 0 when none
};

// The kernel numbers its parallel ports from 0 to 15.
inline constexpr int kMaxKernelPorts = 16;

// The contents of a base-addr file: the base and the high base in decimal, separated by
// white space ("888\t1912\n"). Nothing when the text is not one or two decimal I/O
// addresses with a non-zero base.
std::optional<KernelPort> ParseBaseAddr(int number, std::string_view text);

// Whether the kernel has a port parportN (its base-addr file exists), whatever its address.
bool KernelPortExists(int number);
// parportN, when it exists and sits at an I/O address.
std::optional<KernelPort> ReadKernelPort(int number);
// Every port the kernel reports at an I/O address, in parportN order.
std::vector<KernelPort> ReadKernelPorts();

// Whether the ppdev driver is there: listed among the character devices of /proc/devices.
// When that list cannot be read at all, the driver is assumed to be there, so that the
// claims themselves say what is wrong.
bool KernelHasPpdev();

} // namespace platform
