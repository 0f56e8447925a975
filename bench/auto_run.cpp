// Auto (erase, blank check, program, verify) on a full 8 KB image, on the simulated PC with
// the real clock, at bit and byte delay 1, run by the engine as the window runs it. Prints the wall
// time against what the operations must spend anyway (their sleeps plus their ClockDelay
// busy-waits), and the CPU time spent outside ClockDelay.
#include "tests/support/EngineRig.h"
#include "tests/support/StandardScene.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main() {
    testing_support::StandardScene scene;
    testing_support::EngineRig rig;
    for (std::size_t b = 0; b < rig.image.size(); ++b)
        rig.image[b] = static_cast<BYTE>(b * 13 + 7);
    rig.nLastAddress = 8191;
    rig.nDelayBit = 1;
    rig.nDelayByte = 1;

    // One ClockDelay at factor 1, the fastest of several long runs.
    double clockDelay = 1e9;
    for (int run = 0; run < 5; ++run) {
        const double start = ThreadCpuSeconds();
        for (int i = 0; i < 20000; ++i)
            rig.link.ClockDelay();
        clockDelay = std::min(clockDelay, (ThreadCpuSeconds() - start) / 20000);
    }

    const double wallStart = WallSeconds();
    const double cpuStart = ThreadCpuSeconds();
    rig.operations.Auto(rig.image, rig.nLastAddress);
    const double wall = WallSeconds() - wallStart;
    const double cpu = ThreadCpuSeconds() - cpuStart;

    // Instructions: Erase 4 (with its read of word 0), Blank 1 + 8192, Program 1 + 2 x 8192
    // (each byte written and read back), Verify 1 + 8192; 64 ClockDelays each. Sleeps: four
    // reset sequences of 4 x 200 ms, 10 ms after the erase, 4 ms per written byte.
    const double instructions = 4 + 3 * (1 + 8192) + 8192;
    const double clockDelays = instructions * 64;
    const double sleeps = 4 * 0.8 + 0.010 + 8192 * 0.004;
    const double required = sleeps + clockDelays * clockDelay;
    const double outside = cpu - clockDelays * clockDelay;

    const bool ok = rig.frontEnd.messages.empty() &&
                    scene.Chip().Contents().flash[8191] == static_cast<BYTE>(8191 * 13 + 7);
    std::printf("Auto on 8192 bytes at delays 1/1 (%s)\n", ok ? "chip verified" : "FAILED");
    std::printf("  wall time                  %9.3f s\n", wall);
    std::printf("  sleeps required            %9.3f s\n", sleeps);
    std::printf("  ClockDelay: %.0f x %.3f us = %9.3f s\n", clockDelays, clockDelay * 1e6,
                clockDelays * clockDelay);
    std::printf("  wall / (sleeps+ClockDelay) %9.4f  (%+.2f %%)\n", wall / required,
                (wall / required - 1) * 100);
    std::printf("  CPU outside ClockDelay     %9.3f s = %.3f %% of the wall time\n", outside,
                outside / wall * 100);
    return ok ? 0 : 1;
}
