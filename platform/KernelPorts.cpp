#include "platform/KernelPorts.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

// The whole of a small kernel file, read with plain system calls; nothing when it cannot
// be opened.
std::optional<std::string> ReadSmallFile(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0 || text.size() >= kMaxFileBytes)
            break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::string BaseAddrPath(int number) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/sys/dev/parport/parport%d/base-addr", number);
    return path;
}

bool IsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One decimal I/O address at the front of text; the text is advanced past it.
std::optional<std::uint16_t> TakeAddress(std::string_view& text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    unsigned long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || value > 0xFFFF)
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (!text.empty() && !IsBlank(text.front()))
        return std::nullopt; // "0x378", "12ab": not a decimal number
    return static_cast<std::uint16_t>(value);
}

} // namespace

std::optional<KernelPort> ParseBaseAddr(int number, std::string_view text) {
    KernelPort port;
    port.number = number;
    const auto base = TakeAddress(text);
    if (!base || *base == 0)
        return std::nullopt;
    port.base = *base;
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (!text.empty()) {
        const auto high = TakeAddress(text);
        if (!high)
            return std::nullopt;
        port.baseHigh = *high;
        while (!text.empty() && IsBlank(text.front()))
            text.remove_prefix(1);
        if (!text.empty())
            return std::nullopt;
    }
    return port;
}

bool KernelPortExists(int number) {
    if (number < 0 || number >= kMaxKernelPorts)
        return false;
    return ReadSmallFile(BaseAddrPath(number).c_str()).has_value();
}

std::optional<KernelPort> ReadKernelPort(int number) {
    if (number < 0 || number >= kMaxKernelPorts)
        return std::nullopt;
    const auto text = ReadSmallFile(BaseAddrPath(number).c_str());
    if (!text)
        return std::nullopt;
    return ParseBaseAddr(number, *text);
}

std::vector<KernelPort> ReadKernelPorts() {
    // The numbers can have gaps (a card removed, a driver unloaded), so every one is tried.
    std::vector<KernelPort> ports;
    for (int number = 0; number < kMaxKernelPorts; ++number) {
        if (auto port = ReadKernelPort(number))
            ports.push_back(*port);
    }
    return ports;
}

bool KernelHasPpdev() {
    const auto text = ReadSmallFile("/proc/devices");
    if (!text)
        return true;
    // "Character devices:" lines are "<major> <name>" up to the blank line before
    // "Block devices:".
    std::string_view rest = *text;
    bool inCharacterDevices = false;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.starts_with("Character devices:")) {
            inCharacterDevices = true;
            continue;
        }
        if (line.starts_with("Block devices:"))
            inCharacterDevices = false;
        if (!inCharacterDevices)
            continue;
        while (!line.empty() && IsBlank(line.front()))
            line.remove_prefix(1);
        const std::size_t space = line.find(' ');
        if (space != std::string_view::npos && line.substr(space + 1) == "ppdev")
            return true;
    }
    return false;
}

} // namespace platform
