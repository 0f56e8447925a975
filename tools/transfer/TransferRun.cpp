#include "tools/transfer/TransferRun.h"

#include "base/Clock.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorCodes.h"
#include "platform/TemporaryFiles.h"
#include "platform/Trace.h"
#include "platform/startup/SimulatedCable.h"
#include "port/ParallelPort.h"
#include "port/ParallelPortFileTransfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr const char* kProgram = "tarvik-transfer";
constexpr std::size_t kSimulatedTestBytes = 5000;

// Keeps the port layer's diagnostic lines, with the thread that wrote each, so a failure
// can be reported with the line that says which stage failed. With TARVIK_TRACE set they
// go to stderr as well, as they always do.
class DiagnosticLines {
public:
    DiagnosticLines() : m_echo(std::getenv("TARVIK_TRACE") != nullptr) {
        m_previous = platform::SetTraceSink([this](const std::string& text) { Add(text); });
    }
    ~DiagnosticLines() { platform::SetTraceSink(std::move(m_previous)); }
    DiagnosticLines(const DiagnosticLines&) = delete;
    DiagnosticLines& operator=(const DiagnosticLines&) = delete;

    // The calling thread's last line before the warning that goes with every throw,
    // without its line end; empty when there is none.
    std::string LastStage() const {
        const std::thread::id self = std::this_thread::get_id();
        std::lock_guard lock(m_mutex);
        for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it) {
            if (it->first != self || it->second.rfind("Warning: throwing ", 0) == 0)
                continue;
            std::string line = it->second;
            while (!line.empty() && line.back() == '\n')
                line.pop_back();
            return line;
        }
        return {};
    }

private:
    void Add(const std::string& text) {
        std::lock_guard lock(m_mutex);
        m_lines.emplace_back(std::this_thread::get_id(), text);
        if (m_echo)
            std::fputs(text.c_str(), stderr);
    }

    const bool m_echo;
    platform::TraceSink m_previous;
    mutable std::mutex m_mutex;
    std::vector<std::pair<std::thread::id, std::string>> m_lines;
};

struct Outcome {
    bool ok = true;
    DWORD code = ERROR_SUCCESS;
    std::string text;  // the exception's own text
    std::string stage; // the port layer's diagnostic line before it
};

Outcome Attempt(const DiagnosticLines& lines, const std::function<void()>& step) {
    try {
        step();
        return {};
    } catch (const CParallelException& e) {
        return {false, e.m_dwError, e.GetErrorMessage(), lines.LastStage()};
    }
}

// "(error 2)" for a Win32 code; an errno without a Win32 counterpart shows as itself, not
// as the large number that carries it.
std::string CodeText(DWORD code) {
    if ((code & platform::kErrnoBit) != 0)
        return "(errno " + std::to_string(code & ~platform::kErrnoBit) + ")";
    return "(error " + std::to_string(code) + ")";
}

bool IsFifo(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// A receive into a FIFO fails for the FIFO's reason (nobody reads it, or its reader went
// away): the message says the destination is one, since its name need not.
std::string FileNote(const TransferOptions& options, const Outcome& outcome) {
    const bool pipeError = outcome.code == ERROR_PIPE_NOT_CONNECTED ||
                           outcome.code == platform::Win32ErrorFromErrno(EPIPE);
    if (options.command == TransferOptions::Command::Receive && pipeError && IsFifo(options.file))
        return options.file + " is a FIFO: ";
    return {};
}

void Report(std::ostream& err, const Outcome& outcome, const std::string& prefix = {},
            const std::string& note = {}) {
    if (!outcome.stage.empty())
        err << kProgram << ": " << prefix << outcome.stage << "\n";
    err << kProgram << ": " << prefix << note
        << (outcome.text.empty() ? std::string("Unknown error") : outcome.text) << " "
        << CodeText(outcome.code) << "\n";
}

// The set-up, offered again while the other PC does not answer and time is left.
std::unique_ptr<CParallelPortFileTransfer> SetUp(CParallelPort& port, int waitSeconds) {
    const DWORD dwStart = GetTickCount();
    for (;;) {
        try {
            return std::make_unique<CParallelPortFileTransfer>(&port);
        } catch (const CParallelException& e) {
            if (e.m_dwError != ERROR_TIMEOUT ||
                GetTickCount() - dwStart >= static_cast<DWORD>(waitSeconds) * 1000u)
                throw;
        }
    }
}

// Returns how many bytes of the file went across.
DWORD Perform(CParallelPortFileTransfer& transfer, TransferOptions::Command command,
              const std::string& file) {
    if (command == TransferOptions::Command::Send)
        transfer.SendFile(file);
    else
        transfer.ReceiveFile(file);
    return transfer.GetLastLength();
}

// The bytes that went across, not what the file holds afterwards: a receive into
// /dev/null took them all, and a file sent may have grown since.
void ReportSuccess(std::ostream& out, const TransferOptions& options, DWORD bytes,
                   const std::string& where) {
    if (options.command == TransferOptions::Command::Send)
        out << "Sent " << options.file << " (" << bytes << " bytes) " << where << ".\n";
    else
        out << "Received " << bytes << " bytes into " << options.file << " " << where << ".\n";
}

int RunOnThisPc(const TransferOptions& options, std::ostream& out, std::ostream& err) {
    DiagnosticLines lines;
    DWORD bytes = 0;
    const Outcome outcome = Attempt(lines, [&] {
        CParallelPort port;
        port.Open(options.port);
        auto transfer = SetUp(port, options.waitSeconds);
        bytes = Perform(*transfer, options.command, options.file);
    });
    if (!outcome.ok) {
        Report(err, outcome, {}, FileNote(options, outcome));
        return 1;
    }
    ReportSuccess(out, options, bytes, "on LPT" + std::to_string(options.port));
    return 0;
}

// A temporary file for the far end; removed when the object goes, or by the signal
// handler when the program is interrupted.
class TemporaryFile {
public:
    TemporaryFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvik-transfer-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            m_path = pattern;
            m_slot = platform::RegisterTemporaryFile(m_path);
        }
    }
    ~TemporaryFile() {
        if (!m_path.empty())
            std::remove(m_path.c_str());
        platform::UnregisterTemporaryFile(m_slot);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_slot = -1;
};

// Whether two files hold the same bytes, compared a block at a time so that the size of
// the files costs no memory.
bool SameContents(const std::string& first, const std::string& second) {
    constexpr std::size_t kBlock = 64 * 1024;
    std::ifstream a(first, std::ios::binary);
    std::ifstream b(second, std::ios::binary);
    if (!a || !b)
        return false;
    std::vector<char> left(kBlock);
    std::vector<char> right(kBlock);
    for (;;) {
        a.read(left.data(), kBlock);
        b.read(right.data(), kBlock);
        const std::streamsize got = a.gcount();
        if (got != b.gcount() || !std::equal(left.begin(), left.begin() + got, right.begin()))
            return false;
        if (got == 0 || a.eof() || b.eof())
            return a.eof() == b.eof();
    }
}

// Both PCs in this process: the port the user named does what was asked, a second thread
// does the opposite on the other end of the simulated cable.
int RunSimulated(const TransferOptions& options, std::ostream& out, std::ostream& err) {
    TemporaryFile farFile;
    if (farFile.Path().empty()) {
        err << kProgram << ": no temporary file for the other end of the simulated cable\n";
        return 1;
    }
    const bool sending = options.command == TransferOptions::Command::Send;
    if (!sending) {
        std::ofstream test(farFile.Path(), std::ios::binary | std::ios::trunc);
        for (std::size_t i = 0; i < kSimulatedTestBytes; ++i)
            test.put(static_cast<char>((i * 7 + i / 256) & 0xFF));
    }
    const int nearLpt = options.port;
    const int farLpt = nearLpt == 1 ? 2 : 1;

    SimulatedCable cable;
    const platform::FileInUse transferred{options.file, sending ? "the file to send"
                                                                : "the file to receive into"};
    if (std::string why; !options.traceLinesPath.empty() &&
                         !cable.TraceLines(options.traceLinesPath, why, {transferred})) {
        err << kProgram << ": cannot write the line trace " << options.traceLinesPath << ": " << why
            << "\n";
        return 1;
    }
    DiagnosticLines lines;
    std::optional<CParallelPort> nearPort;
    std::optional<CParallelPort> farPort;
    Outcome opened = Attempt(lines, [&] {
        nearPort.emplace();
        farPort.emplace();
        nearPort->Open(nearLpt);
        farPort->Open(farLpt);
    });
    if (!opened.ok) {
        Report(err, opened);
        return 1;
    }

    // Both ends set up before either moves a byte, as two PCs started one after the other.
    std::latch bothSetUp(2);
    DWORD nearBytes = 0;
    auto side = [&](CParallelPort& port, TransferOptions::Command command, const std::string& file,
                    DWORD& bytes) {
        std::unique_ptr<CParallelPortFileTransfer> transfer;
        const Outcome setUp = Attempt(lines, [&] { transfer = SetUp(port, 0); });
        bothSetUp.arrive_and_wait();
        if (!setUp.ok)
            return setUp;
        return Attempt(lines, [&] { bytes = Perform(*transfer, command, file); });
    };
    Outcome farOutcome;
    std::thread farEnd([&] {
        DWORD farBytes = 0;
        farOutcome = side(
            *farPort, sending ? TransferOptions::Command::Receive : TransferOptions::Command::Send,
            farFile.Path(), farBytes);
    });
    const Outcome nearOutcome = side(*nearPort, options.command, options.file, nearBytes);
    farEnd.join();

    if (!nearOutcome.ok) {
        Report(err, nearOutcome, {}, FileNote(options, nearOutcome));
        return 1;
    }
    if (!farOutcome.ok) {
        Report(err, farOutcome, "the other end: ");
        return 1;
    }
    if (std::string why; !cable.FinishTrace(why)) {
        err << kProgram << ": the line trace " << options.traceLinesPath
            << " is not complete: " << why << "\n";
        return 1;
    }
    if (sending && !SameContents(farFile.Path(), options.file)) {
        err << kProgram << ": the copy at the other end differs from " << options.file << "\n";
        return 1;
    }
    ReportSuccess(out, options, nearBytes,
                  "on LPT" + std::to_string(nearLpt) +
                      " of the simulated PC (the other end on LPT" + std::to_string(farLpt) + ")");
    return 0;
}

} // namespace

int RunTransfer(const TransferOptions& options, std::ostream& out, std::ostream& err) {
    // A receive killed outright (kill -9) leaves its temporary file beside the destination;
    // the next receive into it removes those that no running receive holds.
    if (options.command == TransferOptions::Command::Receive && !options.file.empty())
        platform::RemoveStaleTemporaryFiles(options.file);
    return options.simulate ? RunSimulated(options, out, err) : RunOnThisPc(options, out, err);
}
