// What one register access costs through the ppdev back end: the back end's own work, the
// ioctl call and the stand-in that serves it from simulated hardware, beside the same
// access on the simulated back end (no system call at all) and a bare ioctl that the
// kernel answers at once (the least that a real ppdev request costs on this machine).
#include "platform/IoBackend.h"
#include "platform/Machine.h"
#include "platform/simulated/SimulatedBackend.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr std::uint16_t kBase = 0x378;

bool StandInLoaded() {
    return dlsym(RTLD_DEFAULT, "tarvik_ppdev_stand_in_loaded") != nullptr;
}

// LPT1 claimed through ppdev, and the driver back end.
struct PpdevPort {
    PpdevPort() {
        claim = platform::RealMachine().OpenLptDevice(1);
        backend = platform::RealMachine().LoadDriverBackend();
    }
    ~PpdevPort() {
        if (claim != INVALID_HANDLE_VALUE)
            platform::RealMachine().CloseLptDevice(claim);
    }
    bool Usable() const { return claim != INVALID_HANDLE_VALUE && backend != nullptr; }

    HANDLE claim = INVALID_HANDLE_VALUE;
    std::unique_ptr<platform::IoBackend> backend;
};

// The simulated PC's LPT1 with the programming adapter, on the simulated back end.
struct SimulatedPort {
    SimulatedPort() {
        pc.InstallPort(kBase, sim::PortKind::Ps2).Attach(&adapter);
        backend = platform::CreateSimulatedBackend(pc.Io(), "simulated");
    }
    sim::SimulatedPc pc;
    sim::ProgrammingAdapter adapter;
    std::unique_ptr<platform::IoBackend> backend;
};

void PpdevReadStatus(benchmark::State& state) {
    PpdevPort port;
    if (!port.Usable()) {
        state.SkipWithError("LPT1 could not be claimed through ppdev");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(port.backend->In(kBase + 1));
}
BENCHMARK(PpdevReadStatus);

void PpdevWriteData(benchmark::State& state) {
    PpdevPort port;
    if (!port.Usable()) {
        state.SkipWithError("LPT1 could not be claimed through ppdev");
        return;
    }
    std::uint8_t value = 0;
    for (auto _ : state)
        port.backend->Out(kBase, value++);
}
BENCHMARK(PpdevWriteData);

void PpdevWriteControl(benchmark::State& state) {
    PpdevPort port;
    if (!port.Usable()) {
        state.SkipWithError("LPT1 could not be claimed through ppdev");
        return;
    }
    std::uint8_t value = 0;
    for (auto _ : state)
        port.backend->Out(kBase + 2, static_cast<std::uint8_t>(0x04 | (value++ & 0x01)));
}
BENCHMARK(PpdevWriteControl);

void SimulatedReadStatus(benchmark::State& state) {
    SimulatedPort port;
    for (auto _ : state)
        benchmark::DoNotOptimize(port.backend->In(kBase + 1));
}
BENCHMARK(SimulatedReadStatus);

void SimulatedWriteData(benchmark::State& state) {
    SimulatedPort port;
    std::uint8_t value = 0;
    for (auto _ : state)
        port.backend->Out(kBase, value++);
}
BENCHMARK(SimulatedWriteData);

// A ppdev request on a descriptor that is no ppdev node: the kernel refuses it (ENOTTY), so
// this is the system call's entry and exit and nothing else.
void KernelIoctlRoundTrip(benchmark::State& state) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    unsigned char value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(::ioctl(fd, PPRSTATUS, &value));
    ::close(fd);
}
BENCHMARK(KernelIoctlRoundTrip);

} // namespace

int main(int argc, char** argv) {
    // The ppdev back end needs the stand-in in place of the kernel's driver; it can only
    // come in at the start of a program, so the program starts itself again with it.
#ifdef TARVIK_PPDEV_PRELOAD
    if (!StandInLoaded() && std::getenv("TARVIK_BENCH_REEXEC") == nullptr) {
        setenv("TARVIK_BENCH_REEXEC", "1", 1);
        setenv("LD_PRELOAD", TARVIK_PPDEV_PRELOAD, 1);
        execv("/proc/self/exe", argv);
        std::perror("bench_ppdev_register: cannot start again with the ppdev stand-in");
    }
#endif
    if (StandInLoaded())
        setenv("TARVIK_PPDEV_SCENE", "parport0=ps2@0x378,adapter", 1);
    else
        std::fprintf(stderr, "bench_ppdev_register: without the ppdev stand-in the ppdev figures "
                             "are of this machine's own LPT1, if any\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
