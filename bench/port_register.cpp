// One register operation through CParallelPort on the simulated back end: the software
// cost that the port layer adds to a real port's bus cycle of about 1 µs.
#include "platform/simulated/SimulatedMachine.h"
#include "port/ParallelPort.h"
#include "sim/SimulatedPc.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

struct Scene {
    Scene() : machine(pc), selected(machine) {
        pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        pc.InstallPort(0x378, sim::PortKind::Ecp);
        port.emplace();
        port->Open(1);
    }
    sim::SimulatedPc pc;
    platform::SimulatedMachine machine;
    platform::ScopedMachine selected;
    std::optional<CParallelPort> port;
};

void BM_ReadStatus(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.port->ReadStatus());
}
BENCHMARK(BM_ReadStatus);

void BM_WriteData(benchmark::State& state) {
    Scene scene;
    int value = 0;
    for (auto _ : state)
        scene.port->WriteData(++value & 0xFF);
}
BENCHMARK(BM_WriteData);

void BM_ReadModifyWriteControl(benchmark::State& state) {
    Scene scene;
    for (auto _ : state)
        scene.port->WriteControl(scene.port->ReadControl() ^ 0x01);
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ReadModifyWriteControl);

} // namespace

BENCHMARK_MAIN();
