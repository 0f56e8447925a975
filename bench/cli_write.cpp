// tarvik-cli's figures, measured on the simulated PC with the real clock, through the built
// program as a user runs it:
// - write (erase, write, verify) of a full random 8 KB image against the chip's own limit:
//   8192 x the simulated write time, plus the instruction time of writing and verifying
//   at the chosen bit clock (32 bits of two half periods each);
// - the window's Auto (the engine with the window's timing) on the same image, in the same
//   run, and the ratio of the two;
// - the CPU time of the full write against its wall time;
// - write of the toolchain-built blink.rom, start to exit.
#include "isp/DeviceOperations.h"
#include "platform/simulated/SimulatedMachine.h"
#include "sim/ProgrammingAdapter.h"
#include "sim/SimulatedPc.h"
#include "tests/support/EngineRig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kWriteSeconds = 0.004;  // the simulated chip's t_WD_FLASH
constexpr unsigned kSckHalfPeriodUs = 2; // tarvik-cli's default

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct ProcessRun {
    int status = -1;
    double wall = 0;
    double cpu = 0; // user + system of the child
};

ProcessRun Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ProcessRun run;
    const double start = WallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wall = WallSeconds() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
              usage.ru_stime.tv_usec * 1e-6;
    return run;
}

const char* Verdict(bool ok) {
    return ok ? "met" : "NOT MET";
}

} // namespace

int main() {
    char folder[] = "/tmp/tarvik-cli-bench-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string cli = TARVIK_CLI;

    // A random image with no 0xFF byte, so that every one of the 8192 bytes is written.
    std::mt19937 random(8535);
    isp::FlashBytes image{};
    for (BYTE& b : image)
        b = static_cast<BYTE>(random() % 0xFF);
    const std::string imagePath = dir + "/full.bin";
    std::ofstream(imagePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), image.size());

    const ProcessRun write =
        Run({cli, "--simulate=" + dir + "/full-chip.hex", "-q", "write", imagePath});
    const double instructionTime = 2.0 * 8192 * 32 * 2 * kSckHalfPeriodUs * 1e-6;
    const double limit = 8192 * kWriteSeconds + instructionTime;

    // The window's Auto on the same image: the engine with the window's timing, delays 1/1.
    double autoWall = 0;
    bool autoOk = false;
    {
        sim::SimulatedPc pc;
        sim::ProgrammingAdapter adapter;
        pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        pc.InstallPort(0x378, sim::PortKind::Ecp).Attach(&adapter);
        platform::SimulatedMachine machine(pc);
        platform::ScopedMachine selected(machine);
        testing_support::EngineRig rig;
        rig.image = image;
        rig.nLastAddress = 8191;
        const double start = WallSeconds();
        autoOk = rig.operations.Auto(rig.image, rig.nLastAddress) == TRUE &&
                 std::equal(image.begin(), image.end(), adapter.Chip().Contents().flash.begin());
        autoWall = WallSeconds() - start;
        pc.PortAt(0x378)->Attach(nullptr);
    }

    // blink.rom, start to exit, the slowest of three runs.
    double blinkWall = 0;
    int blinkStatus = 0;
    for (int i = 0; i < 3; ++i) {
        const ProcessRun blink =
            Run({cli, "--simulate=" + dir + "/blink-chip.hex", "-q", "write", TARVIK_BLINK_ROM});
        blinkWall = std::max(blinkWall, blink.wall);
        blinkStatus |= blink.status;
    }

    const double overLimit = write.wall / limit - 1;
    std::printf("tarvik-cli write of a full random 8 KB image (erase, write, verify), "
                "--sck-us %u, byte delay 1\n",
                kSckHalfPeriodUs);
    std::printf("  exit status                    %d\n", write.status);
    std::printf("  wall time, start to exit       %8.3f s\n", write.wall);
    std::printf("  chip's limit                   %8.3f s  (8192 x %.0f ms + %.3f s of "
                "instructions)\n",
                limit, kWriteSeconds * 1000, instructionTime);
    std::printf("  over the limit                 %+7.2f %%  (target within 10 %%: %s)\n",
                overLimit * 100, Verdict(overLimit <= 0.10));
    std::printf("  CPU time (user + system)       %8.3f s = %.1f %% of the wall time (target "
                "under 20 %%: %s)\n",
                write.cpu, write.cpu / write.wall * 100, Verdict(write.cpu / write.wall < 0.20));
    std::printf("the window's Auto on the same image, delays 1/1 (%s)\n",
                autoOk ? "chip verified" : "FAILED");
    std::printf("  wall time                      %8.3f s\n", autoWall);
    std::printf("  Auto / tarvik-cli write        %8.2f\n", autoWall / write.wall);
    std::printf("tarvik-cli write of blink.rom, start to exit (slowest of 3)\n");
    std::printf("  wall time                      %8.3f s  (target under 1.5 s: %s)\n", blinkWall,
                Verdict(blinkWall < 1.5));

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return write.status == 0 && autoOk && blinkStatus == 0 ? 0 : 1;
}
