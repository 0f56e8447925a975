// The limits of the two delay factors, one place for every reader: what the user may type,
// what a stored profile value is cut to, and what a programming run uses at least.
#pragma once

#include "base/WinTypes.h"

namespace isp {

// The range the delay fields accept.
constexpr UINT kSmallestTypedDelay = 1;
constexpr UINT kLargestTypedDelay = 10;
// A larger factor can only come from a hand-edited profile: up to this it is used as stored,
// beyond it it is cut, so that no wait or busy-wait grows without bound or overflows.
constexpr UINT kLargestDelay = 100;
// No write of a run goes out without its wait.
constexpr UINT kSmallestRunDelay = 1;

} // namespace isp
