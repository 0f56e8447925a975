// Helpers shared by the file-transfer tests: a temporary directory, file contents, the
// stream a sender puts on the cable, and the code a call throws.
#pragma once

#include "platform/ErrorCodes.h"
#include "port/ParallelException.h"
#include "port/ParallelPortFileTransfer.h"
#include "tests/support/ParallelExceptionCode.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace transfer_test {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary directory, removed with its contents.
using TempDirectory = tarvik::test::TemporaryFolder;

// Contents that differ from byte to byte and from one file size to the next.
inline Bytes Pattern(std::size_t size, std::uint32_t seed = 1) {
    Bytes bytes(size);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (std::uint8_t& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a sender puts on the cable for a file: name field, length, contents.
inline Bytes Stream(const std::string& name, const Bytes& contents) {
    Bytes stream(CParallelPortFileTransfer::kNameFieldSize, 0);
    std::copy(name.begin(), name.end(), stream.begin());
    const auto length = static_cast<std::uint32_t>(contents.size());
    for (int i = 0; i < 4; ++i)
        stream.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
    stream.insert(stream.end(), contents.begin(), contents.end());
    return stream;
}

// The code of the CParallelException the call throws; ERROR_SUCCESS when it throws none.
template <class Call> DWORD ThrownCode(Call&& call) {
    return tarvik::test::ParallelExceptionCode(std::forward<Call>(call));
}

inline std::string Warning(DWORD code) {
    return "Warning: throwing CParallelException for error " + std::to_string(code) + "\n";
}

} // namespace transfer_test
