// The serial numbers of a batch, from a counter file that any number of stations (tarvik-cli
// processes, on one PC or sharing a folder) may use at once.
//
// The counter file holds one plain decimal number: the lowest number no chip has been given
// yet (a missing file starts the batch at 1). A station takes a number, writes it into a
// chip and, only once the chip has verified, marks it used; a chip that failed gives its
// number back for the next one. So that stations can program chips at the same time, the
// counter is not held locked while a chip is written. Instead a number taken is recorded as
// a reservation in a journal beside the counter (COUNTER.taken), together with who took it;
// the lock (flock on COUNTER.lock) is held only while the two files are read and replaced,
// each replaced atomically, the counter always before the journal.
//
// Why no number is ever handed out twice, a crash included: a number goes out only when it
// is at or above the counter and the journal does not name it, and it is in the journal
// (synced to disk) before it goes out. It leaves the journal only when its station gives it
// back (its chip failed) or once the counter has passed it. The counter passes a number
// only when it is marked used, or when its station is gone (a crash, kill -9, a power cut):
// such a number may be in a chip already, so it is counted as used, never given out again.
// A crash therefore costs at most the numbers its station had taken, a gap in the batch and
// never a duplicate. A station is judged gone only by its own PC (it ran before the last
// boot, or its process id and start time no longer match); a reservation of another PC is
// kept until that station resolves it, which delays the counter but hands out nothing twice.
// Taking a station for gone wrongly would cost a gap, never a duplicate either.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace cli {

class SerialCounter {
public:
    explicit SerialCounter(std::string counterPath);

    // Reserves the lowest number that is free; nullopt with error set when the files cannot
    // be read, locked or written (nothing is reserved then).
    std::optional<std::uint64_t> Take(std::string& error);
    // The chip with number verified: it is used, and the counter moves past it (and past
    // every used number that follows).
    bool MarkUsed(std::uint64_t number, std::string& error);
    // The chip with number failed: the next Take may hand it out again.
    bool GiveBack(std::uint64_t number, std::string& error);

    const std::string& CounterPath() const { return m_counter; }
    std::string JournalPath() const { return m_counter + ".taken"; }
    std::string LockPath() const { return m_counter + ".lock"; }

    // How long Take and the others wait for another station's lock before they give up; the
    // lock is held for a few file operations only.
    static constexpr int kLockWaitMilliseconds = 10000;

private:
    std::string m_counter;
};

// A number taken for one chip: given back when it goes out of scope, unless it was marked
// used. A mark that failed still keeps it: the chip that verified holds it, so it must never
// go out again, and the journal keeps it until the counter passes it.
class SerialReservation {
public:
    SerialReservation(SerialCounter& counter, std::uint64_t number)
        : m_counter(&counter), m_number(number) {}
    ~SerialReservation();
    SerialReservation(const SerialReservation&) = delete;
    SerialReservation& operator=(const SerialReservation&) = delete;

    std::uint64_t Number() const { return m_number; }
    bool Used(std::string& error);
    bool GiveBack(std::string& error);

private:
    SerialCounter* m_counter;
    std::uint64_t m_number;
    bool m_resolved = false;
};

} // namespace cli
