#include "platform/TemporaryFiles.h"

#include "platform/StopSignals.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace platform {

namespace {

enum SlotState : int { kFree = 0, kFilling = 1, kInUse = 2 };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

Slot g_slots[kTemporaryFileSlots];

} // namespace

int RegisterTemporaryFile(const std::string& path) {
    if (path.empty() || path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kTemporaryFileSlots; ++i) {
        int expected = kFree;
        if (!g_slots[i].state.compare_exchange_strong(expected, kFilling))
            continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        g_slots[i].state.store(kInUse);
        return i;
    }
    return -1;
}

void UnregisterTemporaryFile(int slot) {
    if (slot >= 0 && slot < kTemporaryFileSlots)
        g_slots[slot].state.store(kFree);
}

void RemoveTemporaryFiles() {
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kInUse)
            ::unlink(slot.path);
    }
}

namespace {

void RemoveAndEnd(int signal) {
    RemoveTemporaryFiles();
    ::_exit(128 + signal);
}

} // namespace

void EndOnSignalsRemovingTemporaryFiles() {
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals)
        sigaddset(&action.sa_mask, signal); // one handler at a time
    for (int signal : kStopSignals)
        CatchUnlessIgnored(signal, action);
}

int RegisteredTemporaryFiles() {
    int n = 0;
    for (const Slot& slot : g_slots)
        n += slot.state.load() == kInUse ? 1 : 0;
    return n;
}

} // namespace platform
