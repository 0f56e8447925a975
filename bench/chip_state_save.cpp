// What saving the simulated chip adds to a device operation. The chip saves its state when
// it leaves reset after its memories changed, which is the end of every Erase, Program,
// lock-bit write and Auto; so the cost an operation pays is the time from RESET rising to
// the state being on disk: two whole files written, synced and renamed, and the folder
// synced. Measured on a full flash (every record present, the largest state), in a folder
// on the disk the program would use: $TARVIK_BENCH_DIR, else the working folder.
//
//   BM_LeaveResetAfterAChange   RESET rising after a flash write, with the session's save
//   BM_LeaveResetUnchanged      the same edge with nothing changed: no save, the baseline
//   BM_SaveChipState            the save alone, as the session makes it, with the slowest
#include "platform/AtomicFile.h"
#include "platform/startup/SimulationSetup.h"
#include "sim/ChipStateFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class BenchFolder {
public:
    BenchFolder() {
        const char* base = std::getenv("TARVIK_BENCH_DIR");
        m_path = fs::path(base != nullptr ? base : ".") /
                 ("tarvik-bench-state-" + std::to_string(::getpid()));
        fs::create_directories(m_path);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    std::string State() const { return (m_path / "chip.hex").string(); }

private:
    fs::path m_path;
};

// A chip whose every flash byte differs from the erased value.
void Fill(sim::At90s8535& chip) {
    sim::ChipContents contents;
    for (std::size_t b = 0; b < sim::kFlashBytes; ++b)
        contents.flash[b] = static_cast<std::uint8_t>(b * 7 + 1);
    contents.eeprom.fill(0x5A);
    chip.Memory().SetContents(contents);
}

void LeaveReset(benchmark::State& state, bool changeFirst) {
    BenchFolder folder;
    SimulatedPcSession session(folder.State());
    sim::At90s8535& chip = session.Adapter().Chip();
    Fill(chip);
    std::uint64_t saves = 0;
    session.OnSaveFailure([&](const std::string& reason) { state.SkipWithError(reason.c_str()); });
    chip.SetPins(false, false, false); // powered, in reset
    std::size_t address = 0;
    std::uint64_t now = 0;
    const std::uint64_t changesBefore = chip.Memory().Changes();
    for (auto _ : state) {
        state.PauseTiming();
        chip.SetPins(false, false, false);
        if (changeFirst) {
            // A write that starts: the memories count as changed, as after any operation.
            now += 1'000'000; // long after the previous write ended
            if (chip.Memory().WriteFlash(address++ % sim::kFlashBytes, 0x00, now) !=
                sim::WriteResult::Started)
                state.SkipWithError("the write did not start");
        }
        state.ResumeTiming();
        chip.SetPins(false, true, false); // RESET rises: the end of the operation
    }
    saves = chip.Memory().Changes() - changesBefore;
    state.counters["saves"] = static_cast<double>(saves);
}

void BM_LeaveResetAfterAChange(benchmark::State& state) {
    LeaveReset(state, true);
}
BENCHMARK(BM_LeaveResetAfterAChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LeaveResetUnchanged(benchmark::State& state) {
    LeaveReset(state, false);
}
BENCHMARK(BM_LeaveResetUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveChipState(benchmark::State& state) {
    BenchFolder folder;
    sim::ChipContents contents;
    for (std::size_t b = 0; b < sim::kFlashBytes; ++b)
        contents.flash[b] = static_cast<std::uint8_t>(b * 7 + 1);
    // The slowest save counts too: an operation waits for whichever save it gets.
    double slowest = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const sim::ChipStateResult result =
            sim::SaveChipState(folder.State(), contents, platform::ReplaceFileAtomically);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - start)
                                        .count());
        if (!result.Ok())
            state.SkipWithError(result.message.c_str());
    }
    state.counters["slowest_ms"] = slowest;
}
BENCHMARK(BM_SaveChipState)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
