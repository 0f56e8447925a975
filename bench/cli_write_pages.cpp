// tarvik-cli's write of a page-mode part, measured on the simulated PC with the real clock,
// through the built program as a user runs it: a full random 16 KB image on the simulated
// ATmega16 (erase, write, verify) against its floor, 128 pages x t_WD_FLASH (4.5 ms) plus
// the bit time of every instruction at the default bit clock (32 bits of two half periods:
// the loads, the page writes, the verify's reads), quoted beside the AT90S8535's full 8 KB
// image, written a byte at a time.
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
constexpr double kBitSeconds = 2.0 * kSckHalfPeriodUs * 1e-6;
constexpr double kInstructionSeconds = 32 * kBitSeconds;

double WallSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The program with the simulated chip of the part; its wall time, or a negative time when
// it failed.
double TimedWrite(const std::string& cli, const std::string& part, const std::string& state,
                  const std::string& image) {
    const std::string setting = "TARVIK_SIM_CHIP=part=" + part;
    const double start = WallSeconds();
    const pid_t pid = fork();
    if (pid == 0) {
        putenv(const_cast<char*>(setting.c_str()));
        execl(cli.c_str(), cli.c_str(), ("--simulate=" + state).c_str(), "-q", "write",
              image.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double wall = WallSeconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? wall : -1;
}

std::string RandomImage(const std::string& dir, std::size_t bytes, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<char> image(bytes);
    for (char& b : image)
        b = static_cast<char>(random() % 0xFF); // no 0xFF: every byte is written
    const std::string path = dir + "/full-" + std::to_string(bytes) + ".bin";
    std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(bytes));
    return path;
}

} // namespace

int main() {
    char folder[] = "/tmp/tarvik-cli-pages-XXXXXX";
    const std::string dir = mkdtemp(folder);
    const std::string cli = TARVIK_CLI;

    // The ATmega16: 128 pages of 128 bytes. A load per byte, a page write per page, a read
    // per byte to verify; the polls of each page and the erase come on top.
    const std::string m16 = RandomImage(dir, 16384, 16);
    double m16Wall = 1e9;
    for (int i = 0; i < 3; ++i) {
        const double wall =
            TimedWrite(cli, "atmega16", dir + "/m16-" + std::to_string(i) + ".hex", m16);
        if (wall < 0) {
            std::printf("ATmega16 write FAILED\n");
            return 1;
        }
        m16Wall = std::min(m16Wall, wall);
    }
    const double m16Instructions = (16384 + 128 + 16384) * kInstructionSeconds;
    const double m16Floor = 128 * 0.0045 + m16Instructions;

    // The AT90S8535: a byte at a time, 8192 x its 4 ms (the simulated chip at 5 V).
    const std::string s8535 = RandomImage(dir, 8192, 8535);
    const double s8535Wall = TimedWrite(cli, "at90s8535", dir + "/8535.hex", s8535);
    const double s8535Instructions = (8192 + 8192) * kInstructionSeconds;
    const double s8535Floor = 8192 * 0.004 + s8535Instructions;

    const double over = m16Wall / m16Floor - 1;
    std::printf("tarvik-cli write of a full random image (erase, write, verify), --sck-us %u, "
                "byte delay 1, start to exit\n",
                kSckHalfPeriodUs);
    std::printf("  ATmega16, 16 KB in pages    %8.3f s (best of 3); floor %.3f s = 128 x 4.5 ms + "
                "%.3f s of instructions; %+.1f %% (target within 10 %%: %s)\n",
                m16Wall, m16Floor, m16Instructions, over * 100, over <= 0.10 ? "met" : "NOT MET");
    std::printf("  AT90S8535, 8 KB by bytes    %8.3f s; floor %.3f s = 8192 x 4 ms + %.3f s of "
                "instructions; %+.1f %%\n",
                s8535Wall, s8535Floor, s8535Instructions, (s8535Wall / s8535Floor - 1) * 100);

    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return s8535Wall < 0 ? 1 : 0;
}
