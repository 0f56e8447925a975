// The serial programming link on the simulated PC: one four-byte instruction at bit delay 0
// (the software cost of 32 clock periods of seven port accesses each), and the length of
// one ClockDelay at bit delay 1 on this machine. The engine's link, as the window and the
// command line drive it.
#include "tests/support/EngineRig.h"
#include "tests/support/StandardScene.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

struct Scene {
    explicit Scene(UINT nDelayBit) {
        rig.emplace();
        rig->port.Open(1);
        rig->nDelayBit = nDelayBit;
        rig->nDelayByte = 1;
    }
    ~Scene() { rig.reset(); }
    testing_support::StandardScene scene;
    std::optional<testing_support::EngineRig> rig;
};

void BM_InstructionAtBitDelay0(benchmark::State& state) {
    Scene scene(0);
    scene.rig->link.InitialReset();
    if (!scene.rig->link.ProgramEnable())
        state.SkipWithError("the simulated chip did not answer");
    BYTE out[4] = {0x20, 0x00, 0x00, 0x00};
    BYTE in[4];
    for (auto _ : state) {
        scene.rig->link.SendInstructionFormat(out, in);
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_InstructionAtBitDelay0);

void BM_ClockDelayAtBitDelay1(benchmark::State& state) {
    Scene scene(1);
    for (auto _ : state)
        scene.rig->link.ClockDelay();
}
BENCHMARK(BM_ClockDelayAtBitDelay1);

} // namespace

BENCHMARK_MAIN();
