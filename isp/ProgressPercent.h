// The percentages that Program and Verify show. The divisor is kept in single precision on
// purpose: with a last address of 10 it is slightly above 0.1, so byte 1 shows 9 %, not 10 %.
#pragma once

#include "base/WinTypes.h"

namespace isp::progress {

// D = last address / 100, formed in double precision and stored as a float.
inline float PercentDivisor(DWORD nLastAddress) {
    return static_cast<float>(static_cast<double>(nLastAddress) / 100.0);
}

// P(b) = b / D truncated toward zero; 0 when D is 0. Not clamped: it may pass 100.
inline int PercentOfByte(DWORD nByte, float fDivisor) {
    if (fDivisor == 0.0f)
        return 0;
    return static_cast<int>(static_cast<double>(nByte) / static_cast<double>(fDivisor));
}

} // namespace isp::progress
