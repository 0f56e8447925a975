// tarvik-cli's write of a full random 8 KB image (erase, write, verify) on three simulated
// ports at once (--port 1,2,3, each port its own chip), against the same write on one port
// alone, measured through the built program with the real clock: the three ports should
// take no more than 1.15 x the time of one, since each port's run is a process of its own
// and the chips' write times overlap.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kTarget = 1.15;
constexpr int kRounds = 3; // the best of three of each, against the machine's other work

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct ProcessRun {
    int status = -1;
    double wall = 0;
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
    waitpid(pid, &status, 0);
    run.wall = WallSeconds() - start;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace

int main() {
    char folder[] = "/tmp/tarvik-cli-ports-bench-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string cli = TARVIK_CLI;
    setenv("TARVIK_SIM_PORTS", "1,2,3", 1);

    // No 0xFF byte, so that every one of the 8192 bytes is written.
    std::mt19937 random(8535);
    std::vector<char> image(8192);
    for (char& b : image)
        b = static_cast<char>(random() % 0xFF);
    const std::string imagePath = dir + "/full.bin";
    std::ofstream(imagePath, std::ios::binary).write(image.data(), image.size());
    const std::string state = "--simulate=" + dir + "/chip.hex";

    ProcessRun one{0, 1e9};
    ProcessRun three{0, 1e9};
    for (int round = 0; round < kRounds; ++round) {
        const ProcessRun a = Run({cli, state, "-q", "write", imagePath});
        const ProcessRun b = Run({cli, state, "-q", "--port", "1,2,3", "write", imagePath});
        if (a.status != 0 || b.status != 0) {
            std::printf("a write failed: exit status %d (one port), %d (three ports)\n", a.status,
                        b.status);
            return 1;
        }
        if (a.wall < one.wall)
            one = a;
        if (b.wall < three.wall)
            three = b;
    }
    const double ratio = three.wall / one.wall;
    std::printf("tarvik-cli write of a full random 8 KB image, best of %d\n", kRounds);
    std::printf("  one port (LPT1)                %8.3f s\n", one.wall);
    std::printf("  three ports (--port 1,2,3)     %8.3f s\n", three.wall);
    std::printf("  three / one                    %8.3f  (target at most %.2f: %s)\n", ratio,
                kTarget, ratio <= kTarget ? "met" : "NOT MET");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ratio <= kTarget ? 0 : 1;
}
