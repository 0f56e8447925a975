// ASSERT reports a failed precondition to the trace and counts it; it never ends the
// program, so code after it must still guard against the condition it checked.
#pragma once

namespace platform {

void AssertionFailed(const char* expression, const char* file, int line);
// Failed assertions since the start of the process (or the last reset).
int AssertionFailureCount();
void ResetAssertionFailureCount();

} // namespace platform

#define ASSERT(condition)                                                                          \
    ((condition) ? static_cast<void>(0)                                                            \
                 : ::platform::AssertionFailed(#condition, __FILE__, __LINE__))
