#include "tools/cli/SerialCounter.h"

#include "platform/AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace cli {

namespace {

// Who took a number: the PC, its boot, the process and its start time, which together name
// one process even after its id is reused.
struct Holder {
    std::string host;
    std::string boot;
    long pid = 0;
    std::string start;
};

std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string BootId() {
    return FirstLine("/proc/sys/kernel/random/boot_id");
}

// The start time of a process since boot, in clock ticks, from /proc; empty when it is gone.
std::string StartTime(long pid) {
    const std::string stat = FirstLine("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name = stat.rfind(')'); // the command's name may hold spaces
    if (name == std::string::npos)
        return {};
    std::istringstream fields(stat.substr(name + 1));
    std::string field;
    // After the name: state is field 3, the start time field 22.
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field))
            return {};
    return field;
}

// The PC's name, one word for the journal; "-" when it has none.
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "-";
    std::string host = name;
    for (char& c : host)
        if (c == ' ' || c == '\t' || c == '\n')
            c = '_';
    return host;
}

Holder Me() {
    const long pid = static_cast<long>(getpid());
    return Holder{HostName(), BootId(), pid, StartTime(pid)};
}

// Gone only when this PC can tell: a process of an earlier boot, or one of this boot whose
// id and start time no longer match a process. Another PC's station may be at work.
bool IsGone(const Holder& h) {
    if (h.host != HostName() || h.boot.empty() || BootId().empty())
        return false;
    if (h.boot != BootId())
        return true;
    return StartTime(h.pid) != h.start;
}

struct Entry {
    bool used = false;
    Holder holder; // of a number taken, not yet used
};

struct State {
    std::uint64_t counter = 1;
    bool counterExists = false;
    std::map<std::uint64_t, Entry> journal;
};

std::string Reason(int error) {
    return std::strerror(error);
}

std::optional<std::uint64_t> Decimal(const std::string& text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The whole file; false with errno's reason when it cannot be read, true and an empty
// missing flag when it is there.
bool ReadWhole(const std::string& path, std::string& content, bool& missing, std::string& error) {
    missing = false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return true;
        }
        error = path + ": " + Reason(errno);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = path + ": " + Reason(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

// The counter's lock, taken for the few file operations of one step.
class CounterLock {
public:
    ~CounterLock() {
        if (m_fd >= 0)
            close(m_fd); // releases the flock
    }
    bool Acquire(const std::string& path, std::string& error) {
        m_fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd < 0) {
            error = "the lock " + path + " cannot be opened: " + Reason(errno);
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(SerialCounter::kLockWaitMilliseconds);
        while (flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) {
                error = "the lock " + path + " cannot be taken: " + Reason(errno);
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                error = "another station has held the lock " + path + " for " +
                        std::to_string(SerialCounter::kLockWaitMilliseconds / 1000) +
                        " s; is it stopped?";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

private:
    int m_fd = -1;
};

class CounterFiles {
public:
    explicit CounterFiles(const SerialCounter& counter) : m_c(counter) {}

    bool Load(State& state, std::string& error) {
        std::string text;
        bool missing = false;
        if (!ReadWhole(m_c.CounterPath(), text, missing, error))
            return false;
        state.counterExists = !missing;
        if (!missing) {
            // One number; a line end or spaces around it, as an editor leaves them, are fine.
            const std::size_t first = text.find_first_not_of(" \t\r\n");
            const std::size_t last = text.find_last_not_of(" \t\r\n");
            const auto n = first == std::string::npos
                               ? std::nullopt
                               : Decimal(text.substr(first, last - first + 1));
            if (!n) {
                error = m_c.CounterPath() + " does not hold a plain decimal number";
                return false;
            }
            state.counter = *n;
        }
        std::string journal;
        if (!ReadWhole(m_c.JournalPath(), journal, missing, error))
            return false;
        std::istringstream lines(journal);
        std::string line;
        for (unsigned number = 1; std::getline(lines, line); ++number) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream fields(line);
            std::string value, what;
            Entry entry;
            fields >> value >> what;
            const auto n = Decimal(value);
            bool good = n.has_value();
            if (what == "used")
                entry.used = true;
            else if (what == "taken")
                good = good && static_cast<bool>(fields >> entry.holder.host >> entry.holder.boot >>
                                                 entry.holder.pid >> entry.holder.start);
            else
                good = false;
            if (!good) {
                // Guessing here could hand a number out twice: refuse instead.
                error = m_c.JournalPath() + ":" + std::to_string(number) +
                        ": not a line this program writes; the numbers taken are unknown";
                return false;
            }
            if (*n >= state.counter) // below the counter is done with
                state.journal[*n] = entry;
        }
        return true;
    }

    // The counter first: a crash between the two leaves journal lines below the new
    // counter, which are read as done with.
    bool Save(const State& before, const State& after, std::string& error) {
        if (!before.counterExists || before.counter != after.counter) {
            if (const int e = platform::WriteFileAtomically(m_c.CounterPath(),
                                                            std::to_string(after.counter) + "\n",
                                                            platform::NewFile::Shared);
                e != 0) {
                error = m_c.CounterPath() + " cannot be written: " + Reason(e);
                return false;
            }
        }
        if (after.journal.empty()) {
            if (unlink(m_c.JournalPath().c_str()) != 0 && errno != ENOENT) {
                error = m_c.JournalPath() + " cannot be removed: " + Reason(errno);
                return false;
            }
            return true;
        }
        std::string text = "# Serial numbers of " + m_c.CounterPath() +
                           " taken by stations at work, or used above the counter.\n";
        for (const auto& [n, entry] : after.journal) {
            text += std::to_string(n);
            if (entry.used)
                text += " used\n";
            else
                text += " taken " + entry.holder.host + " " + entry.holder.boot + " " +
                        std::to_string(entry.holder.pid) + " " + entry.holder.start + "\n";
        }
        if (const int e =
                platform::WriteFileAtomically(m_c.JournalPath(), text, platform::NewFile::Shared);
            e != 0) {
            error = m_c.JournalPath() + " cannot be written: " + Reason(e);
            return false;
        }
        return true;
    }

private:
    const SerialCounter& m_c;
};

// Numbers whose station is gone count as used; the counter moves past every used number
// at its head.
void Settle(State& state) {
    for (auto& [n, entry] : state.journal)
        if (!entry.used && IsGone(entry.holder))
            entry.used = true;
    for (auto it = state.journal.begin();
         it != state.journal.end() && it->first == state.counter && it->second.used;
         it = state.journal.erase(it))
        ++state.counter;
}

// One step under the lock: load, change, settle, save.
template <typename Change>
bool Step(const SerialCounter& counter, std::string& error, Change change) {
    CounterLock lock;
    if (!lock.Acquire(counter.LockPath(), error))
        return false;
    CounterFiles files(counter);
    State before;
    if (!files.Load(before, error))
        return false;
    State after = before;
    Settle(after);
    if (!change(after))
        return false;
    Settle(after);
    return files.Save(before, after, error);
}

} // namespace

SerialCounter::SerialCounter(std::string counterPath) : m_counter(std::move(counterPath)) {}

std::optional<std::uint64_t> SerialCounter::Take(std::string& error) {
    std::optional<std::uint64_t> taken;
    const bool ok = Step(*this, error, [&](State& state) {
        std::uint64_t n = state.counter;
        for (auto it = state.journal.find(n); it != state.journal.end() && it->first == n; ++it)
            ++n; // the journal is sorted: skip the run of numbers at work or used
        if (n == 0 && state.counter != 0) {
            error = m_counter + " has run out of numbers";
            return false;
        }
        state.journal[n] = Entry{false, Me()};
        taken = n;
        return true;
    });
    return ok ? taken : std::nullopt;
}

bool SerialCounter::MarkUsed(std::uint64_t number, std::string& error) {
    return Step(*this, error, [&](State& state) {
        if (number >= state.counter)
            state.journal[number].used = true;
        return true;
    });
}

bool SerialCounter::GiveBack(std::uint64_t number, std::string& error) {
    return Step(*this, error, [&](State& state) {
        // A number already counted as used (its station was taken for gone) stays used:
        // it may be in a chip.
        if (auto it = state.journal.find(number); it != state.journal.end() && !it->second.used)
            state.journal.erase(it);
        return true;
    });
}

SerialReservation::~SerialReservation() {
    std::string ignored; // a number not given back stays reserved: a gap, never a duplicate
    if (!m_resolved)
        GiveBack(ignored);
}

bool SerialReservation::Used(std::string& error) {
    m_resolved = true;
    return m_counter->MarkUsed(m_number, error);
}

bool SerialReservation::GiveBack(std::string& error) {
    m_resolved = true;
    return m_counter->GiveBack(m_number, error);
}

} // namespace cli
