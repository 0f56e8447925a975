// Start-up of the program on the simulated PC: the time from the start of a new process to
// the main dialog's first paint, and the resident memory once it is shown.
//
// Every iteration starts this program anew as a child (`--child`), which does what the
// program's entry point does for `tarvik --simulate` (toolkit, simulated PC, application
// object, main dialog with a stored port, so without the first-run notice) and writes two
// numbers into a pipe when the dialog gets its first paint: the monotonic time of that paint
// and its resident set size. The parent takes the time from just before it started the
// child. Qt's offscreen platform is used unless QT_QPA_PLATFORM says otherwise.
#include "app/tarvik.h"
#include "platform/Machine.h"
#include "platform/startup/SimulationSetup.h"
#include "platform/ui/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace {

double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec * 1e-9;
}

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0; // kB
    return -1;
}

// Reports the first paint of the main dialog, then closes it.
class FirstPaint : public QObject {
public:
    FirstPaint(QDialog& dialog, int fd) : m_dialog(dialog), m_fd(fd) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_dialog && event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            const double paintedAt = MonotonicSeconds();
            QTimer::singleShot(0, &m_dialog, [this, paintedAt] {
                const double rss = ResidentMegabytes();
                const std::string report =
                    std::to_string(paintedAt) + " " + std::to_string(rss) + "\n";
                [[maybe_unused]] ssize_t n = ::write(m_fd, report.data(), report.size());
                m_dialog.done(0);
            });
        }
        return false;
    }

private:
    QDialog& m_dialog;
    int m_fd;
    bool m_seen = false;
};

int RunChild(int argc, char** argv, int fd) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    const std::string state = std::string(std::getenv("XDG_STATE_HOME")) + "/tarvik/chip.hex";
    SimulatedPcSession simulation(state);
    platform::SelectMachine(&simulation.Machine());
    platform::ui::InstallModalRunner([fd](QDialog& dialog) {
        FirstPaint watcher(dialog, fd);
        dialog.installEventFilter(&watcher);
        return dialog.exec();
    });
    theApp.InitInstance();
    platform::SelectMachine(nullptr);
    return 0;
}

std::string MakeTempDir() {
    char pattern[] = "/tmp/tarvik-bench-XXXXXX";
    const char* dir = ::mkdtemp(pattern);
    return dir != nullptr ? dir : "/tmp";
}

void BM_StartupToFirstPaint(benchmark::State& state) {
    const std::string home = MakeTempDir();
    {
        // A port is stored, as after the first start: no notice before the window.
        std::ofstream(home + "/bench_startup.INI")
            << "[S8535]\nLPT PORT=1\nDELAY BIT=1\nDELAY BYTE=1\n";
    }
    ::setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    ::setenv("XDG_STATE_HOME", home.c_str(), 1);
    std::vector<double> rss;
    for (auto _ : state) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            state.SkipWithError("pipe");
            break;
        }
        const std::string fdText = std::to_string(pipeFds[1]);
        char* args[] = {const_cast<char*>("/proc/self/exe"), const_cast<char*>("--child"),
                        const_cast<char*>(fdText.c_str()), nullptr};
        const double startedAt = MonotonicSeconds();
        pid_t child = 0;
        if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
            state.SkipWithError("cannot start the child");
            break;
        }
        ::close(pipeFds[1]);
        char buffer[128] = {};
        ssize_t got = 0;
        for (ssize_t n; (n = ::read(pipeFds[0], buffer + got, sizeof buffer - 1 - got)) > 0;)
            got += n;
        ::close(pipeFds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        double paintedAt = 0;
        double megabytes = 0;
        if (got <= 0 || std::sscanf(buffer, "%lf %lf", &paintedAt, &megabytes) != 2) {
            state.SkipWithError("the child did not report a paint");
            break;
        }
        state.SetIterationTime(paintedAt - startedAt);
        rss.push_back(megabytes);
    }
    double sum = 0;
    for (double r : rss)
        sum += r;
    state.counters["rss_MB"] = rss.empty() ? 0 : sum / static_cast<double>(rss.size());
    std::string remove = "rm -rf '" + home + "'";
    [[maybe_unused]] int rc = std::system(remove.c_str());
}
BENCHMARK(BM_StartupToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--child") == 0) {
        const int fd = std::atoi(argv[2]);
        int childArgc = 1;
        return RunChild(childArgc, argv, fd);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
