// A 64 KB file from LPT1 to LPT2 of one simulated PC over the nibble cable, the sender and
// the receiver each on its own thread, on the real clock: the throughput the transfer
// reaches when the port itself costs nothing. A real port's bus cycle of about 1 µs, at
// some ten status reads and four writes per byte and side, bounds real hardware far lower.
#include "platform/simulated/SimulatedMachine.h"
#include "port/ParallelPort.h"
#include "port/ParallelPortFileTransfer.h"
#include "sim/NibbleCable.h"
#include "sim/SimulatedPc.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kFileBytes = 64 * 1024;

struct Scene {
    Scene()
        : lpt1(pc.InstallPort(0x378, sim::PortKind::Ps2)),
          lpt2(pc.InstallPort(0x278, sim::PortKind::Ps2)), machine(pc), selected(machine) {
        pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        pc.SetLptDevice(2, sim::SimulatedPc::LptState::Present);
        cable.Connect(lpt1, lpt2);
        sender.emplace();
        receiver.emplace();
        sender->Open(1);
        receiver->Open(2);
    }
    ~Scene() {
        sender.reset();
        receiver.reset();
        lpt1.Attach(nullptr);
        lpt2.Attach(nullptr);
    }

    // Runs the two sides on two threads, both set up before either moves a byte.
    using Work = std::function<bool(CParallelPortFileTransfer&, CParallelPort&)>;
    bool RunBothSides(const Work& sending, const Work& receiving) {
        std::latch bothSetUp(2);
        bool sent = false;
        bool received = false;
        auto side = [&](CParallelPort& port, const Work& work, bool& ok) {
            std::optional<CParallelPortFileTransfer> transfer;
            try {
                transfer.emplace(&port);
            } catch (const CParallelException&) {
            }
            bothSetUp.arrive_and_wait();
            try {
                ok = transfer.has_value() && work(*transfer, port);
            } catch (const CParallelException&) {
                ok = false;
            }
        };
        std::thread a([&] { side(*sender, sending, sent); });
        std::thread b([&] { side(*receiver, receiving, received); });
        a.join();
        b.join();
        return sent && received;
    }

    sim::SimulatedPc pc;
    sim::ParallelPortHardware& lpt1;
    sim::ParallelPortHardware& lpt2;
    sim::NibbleCable cable;
    platform::SimulatedMachine machine;
    platform::ScopedMachine selected;
    std::optional<CParallelPort> sender;
    std::optional<CParallelPort> receiver;
};

std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("tarvik-bench-") + std::to_string(::getpid()) + "-" + name))
        .string();
}

// SendFile on one thread, ReceiveFile on the other: header, 16 chunks, disk on both sides.
void BM_FileTransfer64K(benchmark::State& state) {
    Scene scene;
    const std::string source = TempPath("source.bin");
    const std::string destination = TempPath("destination.bin");
    {
        std::ofstream out(source, std::ios::binary);
        for (std::size_t i = 0; i < kFileBytes; ++i)
            out.put(static_cast<char>((i * 131) >> 3));
    }
    for (auto _ : state) {
        const bool ok = scene.RunBothSides(
            [&](CParallelPortFileTransfer& transfer, CParallelPort&) {
                transfer.SendFile(source);
                return true;
            },
            [&](CParallelPortFileTransfer& transfer, CParallelPort&) {
                transfer.ReceiveFile(destination);
                return true;
            });
        if (!ok || std::filesystem::file_size(destination) != kFileBytes) {
            state.SkipWithError("the transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
    std::remove(source.c_str());
    std::remove(destination.c_str());
}
BENCHMARK(BM_FileTransfer64K)->UseRealTime()->Unit(benchmark::kMillisecond);

// The byte operations alone, 64 KB from buffer to buffer: what the file handling adds.
void BM_Buffer64K(benchmark::State& state) {
    Scene scene;
    std::vector<BYTE> out(kFileBytes);
    std::vector<BYTE> in(kFileBytes);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<BYTE>(i * 13 + 7);
    for (auto _ : state) {
        const bool ok = scene.RunBothSides(
            [&](CParallelPortFileTransfer&, CParallelPort& port) {
                return port.WriteUsingNibbleMode(out.data(), kFileBytes) == TRUE;
            },
            [&](CParallelPortFileTransfer&, CParallelPort& port) {
                return port.ReadUsingNibbleMode(in.data(), kFileBytes) == TRUE;
            });
        if (!ok || in != out) {
            state.SkipWithError("the transfer failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}
BENCHMARK(BM_Buffer64K)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
