// Program on a full 8 KB image, on the simulated PC at bit and byte delay 1: once on the
// virtual clock (time is the sleeps plus one microsecond per port access, so it counts the
// instructions exactly) and once on the real clock. Prints the instructions the chip
// received per byte, the time per byte beyond its sleep, and, for comparison, what one
// instruction costs on each clock. On the real clock the time really spent asleep is
// measured too, since a sleep overshoots its request: the time awake is the work itself.
// Run with --virtual-only to skip the real-clock run.
#include "base/Clock.h"
#include "platform/Profile.h"
#include "platform/simulated/SimulatedMachine.h"
#include "platform/ui/MessageBox.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"
#include "tests/support/DialogAccess.h"
#include "tests/support/TemporaryFolder.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kBytes = 8192;
// The sleeps of one Program run: the reset sequence, then 4 ms after every written byte.
constexpr double kSleepsMs = 4 * 200 + kBytes * 4;

using ProgramDialog = DialogAccess;

void Prepare(ProgramDialog& dialog) {
    for (std::size_t b = 0; b < dialog.m_FlashImage.size(); ++b)
        dialog.m_FlashImage[b] = static_cast<BYTE>(b * 13 + 7);
    dialog.m_nLastAddress = kBytes - 1;
    dialog.m_nDelayBit = 1;
    dialog.m_nDelayByte = 1;
}

double WallMicroseconds() {
    using namespace std::chrono;
    return duration<double, std::micro>(steady_clock::now().time_since_epoch()).count();
}

// The real clock, measuring how long each sleep really took.
class MeasuredRealClock final : public platform::Clock {
public:
    std::uint64_t NowMicroseconds() override { return m_real.NowMicroseconds(); }
    void SleepMilliseconds(DWORD ms) override {
        const double start = WallMicroseconds();
        m_real.SleepMilliseconds(ms);
        m_asleepUs += WallMicroseconds() - start;
    }
    void BusCycle() override {}
    double TakeAsleepMicroseconds() {
        const double asleep = m_asleepUs;
        m_asleepUs = 0;
        return asleep;
    }

private:
    platform::RealClock m_real;
    double m_asleepUs = 0;
};

struct Run {
    double elapsedUs = 0; // on the clock in use
    double asleepUs = 0;  // real clock only: measured
    unsigned instructions = 0;
    bool ok = false;
};

Run ProgramOnce(ProgramDialog& dialog, sim::ProgrammingAdapter& adapter,
                platform::ui::RecordingPresenter& boxes) {
    Prepare(dialog);
    sim::ChipContents erased;
    adapter.Chip().Memory().SetContents(erased);
    adapter.Chip().ClearCounters();
    boxes.Clear();
    platform::Clock& clock = platform::CurrentClock();
    const double start = static_cast<double>(clock.NowMicroseconds());
    dialog.OnButtonProgram();
    Run run;
    run.elapsedUs = static_cast<double>(clock.NowMicroseconds()) - start;
    run.instructions = adapter.Chip().Counters().instructions;
    const auto& flash = adapter.Chip().Contents().flash;
    run.ok = boxes.Boxes().empty() && dialog.m_Progress.GetWindowText() == "Program Flash Ok";
    for (int b = 0; run.ok && b < kBytes; ++b)
        run.ok = flash[b] == static_cast<BYTE>(b * 13 + 7);
    return run;
}

// One Read Program Memory instruction inside a programming run, the fastest of several.
double InstructionMicroseconds(ProgramDialog& dialog) {
    dialog.InitialReset();
    dialog.ProgramEnable();
    platform::Clock& clock = platform::CurrentClock();
    BYTE out[4] = {0x20, 0x00, 0x00, 0x00};
    BYTE in[4];
    double best = 1e18;
    for (int run = 0; run < 5; ++run) {
        const double start = static_cast<double>(clock.NowMicroseconds());
        for (int i = 0; i < 2000; ++i)
            dialog.SendInstructionFormat(out, in);
        best = std::min(best, (static_cast<double>(clock.NowMicroseconds()) - start) / 2000);
    }
    return best;
}

void Report(const char* clockName, const Run& run, double instructionUs) {
    const double beyondSleepsUs = run.elapsedUs - kSleepsMs * 1000;
    const double awakeUs = run.elapsedUs - run.asleepUs;
    std::printf("Program on 8192 bytes, %s clock (%s)\n", clockName,
                run.ok ? "every byte on the chip" : "FAILED");
    std::printf("  elapsed                     %12.3f s\n", run.elapsedUs / 1e6);
    std::printf("  sleeps                      %12.3f s\n", kSleepsMs / 1000);
    std::printf("  instructions received       %12u  (%.3f per byte)\n", run.instructions,
                static_cast<double>(run.instructions - 1) / kBytes);
    std::printf("  beyond the sleeps, per byte %12.1f us\n", beyondSleepsUs / kBytes);
    std::printf("  one instruction (in a row)  %12.1f us\n", instructionUs);
    if (run.asleepUs == 0) {
        // Exact on the virtual clock, where only port accesses take time besides the sleeps.
        std::printf("  per byte, in instructions   %12.3f\n",
                    beyondSleepsUs / kBytes / instructionUs);
    } else {
        std::printf("  asleep (measured)           %12.3f s  (%.1f us over per sleep)\n",
                    run.asleepUs / 1e6, (run.asleepUs - kSleepsMs * 1000) / (kBytes + 4));
        std::printf("  awake, per byte             %12.1f us = %.3f instructions\n",
                    awakeUs / kBytes, awakeUs / kBytes / instructionUs);
    }
}

} // namespace

int main(int argc, char** argv) {
    const bool virtualOnly = argc > 1 && std::strcmp(argv[1], "--virtual-only") == 0;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    sim::SimulatedPc pc;
    sim::ProgrammingAdapter adapter;
    pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
    pc.InstallPort(0x378, sim::PortKind::Ecp).Attach(&adapter);
    platform::SimulatedMachine machine(pc);
    platform::ScopedMachine selected(machine);
    platform::ui::RecordingPresenter boxes;

    // The profile chooses LPT1 for Program's SetLpt.
    const tarvik::test::TemporaryFolder folder("tarvik-bench");
    setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
    WriteProfileInt("S8535", "LPT PORT", 1);

    ProgramDialog dialog;
    dialog.Create();

    bool ok = true;
    {
        platform::ScopedVirtualClock clock;
        const double wallStart = WallMicroseconds();
        const Run run = ProgramOnce(dialog, adapter, boxes);
        const double wall = WallMicroseconds() - wallStart;
        Prepare(dialog);
        Report("virtual", run, InstructionMicroseconds(dialog));
        std::printf("  real time of the virtual run %11.3f s\n", wall / 1e6);
        ok = ok && run.ok;
    }
    if (!virtualOnly) {
        MeasuredRealClock measured;
        platform::InstallClock(&measured);
        Run run = ProgramOnce(dialog, adapter, boxes);
        run.asleepUs = measured.TakeAsleepMicroseconds();
        Prepare(dialog);
        Report("real", run, InstructionMicroseconds(dialog));
        platform::InstallClock(nullptr);
        ok = ok && run.ok;
    }
    return ok ? 0 : 1;
}
