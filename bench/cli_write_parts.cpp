// tarvik-cli's write on each part of the family, measured on the simulated PC with the real
// clock, through the built program as a user runs it: erase, write and verify of a full
// random image of the part's flash (no byte 0xFF, so that every byte is written), against
// the part's floor: its bytes x the simulated chip's write time, plus the bit time (32 bits
// of two half periods each) of the instructions a polled write needs for each byte at the
// least: the write, the read-back that finds it done, and the verify's read. The floor
// without the read-back is printed beside it. Bytes equal to the part's busy value cannot
// be polled and are waited out in full: they are part of the figure. Then the AT90S8535 whose
// writes take 9 ms (a board at 3 V), written with the default options, against 8192 x 9 ms.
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

constexpr unsigned kSckHalfPeriodUs = 2; // tarvik-cli's default

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The program with TARVIK_SIM_CHIP set to chip; its exit status and wall time.
std::pair<int, double> Run(const std::string& chip, const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const double start = WallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("TARVIK_SIM_CHIP", chip.c_str(), 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, WallSeconds() - start};
}

struct Case {
    const char* part;
    unsigned bytes;
    unsigned writeUs; // the simulated chip's write time
    unsigned busy;    // the part's busy value
    double target;    // how far over the floor it may be
};

} // namespace

int main() {
    char folder[] = "/tmp/tarvik-cli-parts-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const Case cases[] = {
        {"AT90S2313", 2048, 4000, 0x7F, 0.05},
        {"AT90S8515", 8192, 4000, 0x7F, 0.05},
        {"AT90S8535", 8192, 4000, 0xFF, 0.05},
        {"AT90S8535", 8192, 9000, 0xFF, 0.05},
    };
    bool allMet = true;
    std::printf("tarvik-cli write of a full random image (erase, write, verify), --sck-us %u, "
                "default options\n",
                kSckHalfPeriodUs);
    std::printf("  %-10s %6s %8s %10s %10s %9s %6s %17s\n", "part", "bytes", "write", "floor",
                "measured", "over", "busy", "over 2-instr floor");
    for (const Case& c : cases) {
        std::mt19937 random(c.bytes + c.writeUs);
        std::vector<char> image(c.bytes);
        unsigned busyBytes = 0;
        for (char& b : image) {
            b = static_cast<char>(random() % 0xFF);
            busyBytes += static_cast<unsigned char>(b) == c.busy ? 1 : 0;
        }
        const std::string path = dir + "/" + c.part + ".bin";
        std::ofstream(path, std::ios::binary).write(image.data(), image.size());
        const std::string chip =
            std::string("part=") + c.part + ",flash-write-us=" + std::to_string(c.writeUs);
        const auto [status, wall] =
            Run(chip, {TARVIK_CLI,
                       "--simulate=" + dir + "/" + c.part + std::to_string(c.writeUs) + ".hex",
                       "-q", "write", path});
        const double instruction = 32 * 2 * kSckHalfPeriodUs * 1e-6;
        const double floor = c.bytes * (c.writeUs * 1e-6 + 3 * instruction);
        const double floorWithoutReadBack = c.bytes * (c.writeUs * 1e-6 + 2 * instruction);
        const double over = wall / floor - 1;
        const bool met = status == 0 && over <= c.target;
        allMet = allMet && met;
        std::printf("  %-10s %6u %5.1f ms %8.3f s %8.3f s %+7.2f %% %6u %+16.2f %%  (within %.0f "
                    "%%: %s)\n",
                    c.part, c.bytes, c.writeUs / 1000.0, floor, wall, over * 100, busyBytes,
                    (wall / floorWithoutReadBack - 1) * 100, c.target * 100,
                    met ? "met" : (status != 0 ? "FAILED" : "NOT MET"));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return allMet ? 0 : 1;
}
