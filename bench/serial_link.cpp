// The serial programming link on the simulated PC: one four-byte instruction at bit delay 0
// (the software cost of 32 clock periods of seven port accesses each), and the length of
// one ClockDelay at bit delay 1 on this machine.
#include "app/tarvikDlg.h"
#include "platform/simulated/SimulatedMachine.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <optional>

namespace {

class BenchDialog : public CTarvikDlg {
public:
    using CTarvikDlg::ClockDelay;
    using CTarvikDlg::InitialReset;
    using CTarvikDlg::ProgramEnable;
    using CTarvikDlg::SendInstructionFormat;
    void Prepare(UINT nDelayBit) {
        m_Port.Open(1);
        m_nDelayBit = nDelayBit;
        m_nDelayByte = 1;
    }
};

struct Scene {
    Scene() : machine(pc), selected(machine) {
        pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        pc.InstallPort(0x378, sim::PortKind::Ecp).Attach(&adapter);
        dialog.emplace();
    }
    ~Scene() {
        dialog.reset();
        pc.PortAt(0x378)->Attach(nullptr);
    }
    sim::SimulatedPc pc;
    sim::ProgrammingAdapter adapter;
    platform::SimulatedMachine machine;
    platform::ScopedMachine selected;
    std::optional<BenchDialog> dialog;
};

void BM_InstructionAtBitDelay0(benchmark::State& state) {
    Scene scene;
    scene.dialog->Prepare(0);
    scene.dialog->InitialReset();
    if (!scene.dialog->ProgramEnable())
        state.SkipWithError("the simulated chip did not answer");
    BYTE out[4] = {0x20, 0x00, 0x00, 0x00};
    BYTE in[4];
    for (auto _ : state) {
        scene.dialog->SendInstructionFormat(out, in);
        benchmark::DoNotOptimize(in);
    }
}
BENCHMARK(BM_InstructionAtBitDelay0);

void BM_ClockDelayAtBitDelay1(benchmark::State& state) {
    Scene scene;
    scene.dialog->Prepare(1);
    for (auto _ : state)
        scene.dialog->ClockDelay();
}
BENCHMARK(BM_ClockDelayAtBitDelay1);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
