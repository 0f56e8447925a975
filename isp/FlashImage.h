// The flash image that Program and Verify work from: 8192 bytes, byte b the low byte of
// word b / 2 at even b and its high byte at odd b, with the last byte address that a loaded
// file reached (at most 8191).
#pragma once

#include "base/WinTypes.h"

#include <array>
#include <cstddef>

namespace isp {

constexpr std::size_t kFlashImageSize = 8192;
using FlashBytes = std::array<BYTE, kFlashImageSize>;

} // namespace isp
