#include "tools/cli/PortStations.h"

#include "tools/cli/ExitStatus.h"
#include "tools/cli/Programmer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cli {

namespace {

// One port's run: its process, its output as it comes, and how it ended.
struct PortRun {
    int lpt = 0;
    pid_t pid = -1;
    int fd = -1;         // the read end of its stdout and stderr
    std::string pending; // a line not yet ended
    int status = -1;
};

// Starts this program for one port, its stdout and stderr into one pipe. False (with errno)
// when it could not be started.
bool Start(PortRun& run, const std::string& program, const std::vector<std::string>& arguments) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    std::vector<std::string> own = PortRunArguments(arguments, run.lpt);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& a : own)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        errno = error;
        return false;
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv("/proc/self/exe", argv.data());
        ::execvp(program.c_str(), argv.data());
        std::fprintf(stderr, "tarvik-cli: %s cannot be started: %s\n", program.c_str(),
                     std::strerror(errno));
        ::_exit(kUsageOrFile);
    }
    ::close(pipeFds[1]);
    run.pid = pid;
    run.fd = pipeFds[0];
    return true;
}

// Passes on the complete lines read, a carriage return (a progress bar's redraw) ending a
// line too; at the end of the output, what is left.
void PassOn(PortRun& run, const char* data, std::size_t size, bool end) {
    run.pending.append(data, size);
    std::size_t from = 0;
    for (;;) {
        const std::size_t stop = run.pending.find_first_of("\r\n", from);
        if (stop == std::string::npos)
            break;
        if (stop > from)
            std::fprintf(stderr, "LPT%d: %s\n", run.lpt,
                         run.pending.substr(from, stop - from).c_str());
        from = stop + 1;
    }
    run.pending.erase(0, from);
    if (end && !run.pending.empty()) {
        std::fprintf(stderr, "LPT%d: %s\n", run.lpt, run.pending.c_str());
        run.pending.clear();
    }
    std::fflush(stderr);
}

} // namespace

std::vector<std::string> PortRunArguments(const std::vector<std::string>& arguments, int lpt) {
    std::vector<std::string> own = arguments;
    const auto optionsEnd = std::find(own.begin(), own.end(), std::string("--"));
    own.insert(optionsEnd, {"--port", std::to_string(lpt)});
    return own;
}

int RunOnPorts(const CliOptions& options, const std::string& program,
               const std::vector<std::string>& arguments) {
    std::vector<PortRun> runs;
    for (int lpt : options.ports) {
        PortRun run;
        run.lpt = lpt;
        if (!Start(run, program, arguments)) {
            std::fprintf(stderr, "LPT%d: tarvik-cli: the port's run cannot be started: %s\n", lpt,
                         std::strerror(errno));
            run.status = kUsageOrFile;
        }
        runs.push_back(std::move(run));
    }
    int forwarded = 0; // the stop signal passed on to the ports' runs
    for (;;) {
        if (const int signal = Programmer::StopSignal(); signal != 0 && signal != forwarded) {
            forwarded = signal;
            for (const PortRun& run : runs)
                if (run.pid > 0)
                    ::kill(run.pid, signal == SIGPIPE ? SIGTERM : signal);
        }
        std::vector<pollfd> fds;
        std::vector<PortRun*> polled;
        for (PortRun& run : runs)
            if (run.fd >= 0) {
                fds.push_back({run.fd, POLLIN, 0});
                polled.push_back(&run);
            }
        if (fds.empty())
            break;
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue; // a signal: passed on above
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                PassOn(*polled[i], buffer, static_cast<std::size_t>(got), false);
            } else if (got == 0 || errno != EINTR) {
                PassOn(*polled[i], "", 0, true);
                ::close(polled[i]->fd);
                polled[i]->fd = -1;
            }
        }
    }
    int worst = kDone;
    for (PortRun& run : runs) {
        if (run.pid > 0) {
            int status = 0;
            while (::waitpid(run.pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                         : WIFSIGNALED(status) ? kStoppedBySignal + WTERMSIG(status)
                                               : kUsageOrFile;
        }
        const char* how = run.status == kDone              ? "done"
                          : run.status >= kStoppedBySignal ? "stopped"
                                                           : "failed";
        std::fprintf(stderr, "LPT%d: %s (status %d)\n", run.lpt, how, run.status);
        worst = std::max(worst, run.status);
    }
    if (forwarded != 0)
        return kStoppedBySignal + forwarded;
    return worst;
}

} // namespace cli
