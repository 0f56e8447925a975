#include "platform/Machine.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Machine*> g_selected{nullptr};
}

Machine& CurrentMachine() {
    Machine* selected = g_selected.load(std::memory_order_acquire);
    return selected != nullptr ? *selected : RealMachine();
}

void SelectMachine(Machine* machine) {
    g_selected.store(machine, std::memory_order_release);
}

} // namespace platform
