#include "platform/Assert.h"

#include "platform/Trace.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<int> g_failures{0};
}

void AssertionFailed(const char* expression, const char* file, int line) {
    g_failures.fetch_add(1);
    Trace("Assertion failed: %s, %s(%d)\n", expression, file, line);
}

int AssertionFailureCount() {
    return g_failures.load();
}

void ResetAssertionFailureCount() {
    g_failures.store(0);
}

} // namespace platform
