// The counter file of a batch: numbers in order, a failed chip's number handed out again,
// stations at work side by side, and crashes that never make a number go out twice.
#include "tools/cli/SerialCounter.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using cli::SerialCounter;
using tarvik::test::TemporaryFolder;

std::string Content(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

bool Exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

std::uint64_t Take(SerialCounter& counter) {
    std::string error;
    const auto n = counter.Take(error);
    EXPECT_TRUE(n) << error;
    EXPECT_EQ(error, "");
    return n.value_or(0);
}

void Use(SerialCounter& counter, std::uint64_t n) {
    std::string error;
    EXPECT_TRUE(counter.MarkUsed(n, error)) << error;
}

void GiveBack(SerialCounter& counter, std::uint64_t n) {
    std::string error;
    EXPECT_TRUE(counter.GiveBack(n, error)) << error;
}

// Runs body in a child process that then ends at once, as a crash would, without giving
// anything back; its exit status.
template <typename Body> int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int status = body();
        _exit(status);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SerialCounterTest : ::testing::Test {
    TemporaryFolder folder{"tarvik-serial"};
    std::string path = folder / "sn.txt";
    SerialCounter counter{path};
};

TEST_F(SerialCounterTest, AMissingCounterStartsAtOneAndEachUsedNumberAdvancesIt) {
    EXPECT_EQ(Take(counter), 1u);
    EXPECT_EQ(Content(path), "1\n"); // created at once, for the user to see
    Use(counter, 1);
    EXPECT_EQ(Content(path), "2\n");
    EXPECT_EQ(Take(counter), 2u);
    Use(counter, 2);
    EXPECT_EQ(Take(counter), 3u);
    Use(counter, 3);
    EXPECT_EQ(Content(path), "4\n");
    // Nothing at work: no journal left beside the counter.
    EXPECT_FALSE(Exists(counter.JournalPath()));
}

TEST_F(SerialCounterTest, TheCounterIsAPlainNumberTheUserMayEdit) {
    Put(path, "  1000\r\n");
    EXPECT_EQ(Take(counter), 1000u);
    Use(counter, 1000);
    EXPECT_EQ(Content(path), "1001\n");
}

TEST_F(SerialCounterTest, ACounterThatIsNoNumberIsRefusedAndLeftAsItIs) {
    for (const char* text :
         {"", "abc\n", "12 13\n", "-4\n", "0x10\n", "99999999999999999999999\n"}) {
        Put(path, text);
        std::string error;
        EXPECT_FALSE(counter.Take(error)) << text;
        EXPECT_EQ(error, path + " does not hold a plain decimal number") << text;
        EXPECT_EQ(Content(path), text);
        EXPECT_FALSE(Exists(counter.JournalPath()));
    }
}

TEST_F(SerialCounterTest, AFailedChipsNumberGoesToTheNextChip) {
    const auto n = Take(counter);
    GiveBack(counter, n);
    EXPECT_EQ(Content(path), "1\n");
    EXPECT_EQ(Take(counter), n);
}

TEST_F(SerialCounterTest, StationsAtWorkEachHaveTheirOwnNumberAndFinishInAnyOrder) {
    const auto a = Take(counter);
    const auto b = Take(counter);
    const auto c = Take(counter);
    EXPECT_EQ(std::set<std::uint64_t>({a, b, c}).size(), 3u);
    // The later chips finish first: the counter waits for the first one ...
    Use(counter, c);
    Use(counter, b);
    EXPECT_EQ(Content(path), "1\n");
    EXPECT_EQ(Take(counter), 4u); // ... and hands out no used number meanwhile
    GiveBack(counter, 4);
    // ... then passes all three at once.
    Use(counter, a);
    EXPECT_EQ(Content(path), "4\n");
    EXPECT_FALSE(Exists(counter.JournalPath()));
}

TEST_F(SerialCounterTest, AFailedChipBetweenUsedOnesLeavesNoGap) {
    const auto a = Take(counter);
    const auto b = Take(counter);
    const auto c = Take(counter);
    Use(counter, a);
    GiveBack(counter, b);
    Use(counter, c);
    EXPECT_EQ(Content(path), "2\n");
    EXPECT_EQ(Take(counter), b); // the failed chip's number, not a new one
    Use(counter, b);
    EXPECT_EQ(Content(path), "4\n");
}

TEST_F(SerialCounterTest, AStationThatCrashedWithANumberNeverHasItHandedOutAgain) {
    // The chip may have its number already: it is counted as used, a gap in the batch.
    ASSERT_EQ(InChild([&] {
                  std::string error;
                  return counter.Take(error) == 1u ? 0 : 1;
              }),
              0);
    EXPECT_EQ(Take(counter), 2u);
    Use(counter, 2);
    EXPECT_EQ(Content(path), "3\n");
    EXPECT_FALSE(Exists(counter.JournalPath()));
}

TEST_F(SerialCounterTest, ANumberOfAStationAtWorkIsKeptWhileItLives) {
    int toChild[2], toParent[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(toParent), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        std::string error;
        const auto n = counter.Take(error);
        const char taken = n == 1u ? 'y' : 'n';
        (void)!write(toParent[1], &taken, 1);
        char go;
        (void)!read(toChild[0], &go, 1); // the chip is being written
        _exit(0);
    }
    char taken = 0;
    ASSERT_EQ(read(toParent[0], &taken, 1), 1);
    EXPECT_EQ(taken, 'y');
    EXPECT_EQ(Take(counter), 2u); // not 1: its station still works on it
    Use(counter, 2);
    EXPECT_EQ(Content(path), "1\n");
    const char go = 'g';
    (void)!write(toChild[1], &go, 1);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(Take(counter), 3u); // its station is gone: 1 may be in a chip
    EXPECT_EQ(Content(path), "3\n");
}

TEST_F(SerialCounterTest, ANumberOfAnotherPcIsKeptAndOneFromBeforeTheLastBootIsNot) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    Put(path, "1\n");
    // The other PC's station may still be writing its chip; this PC's was ended by a reboot.
    Put(counter.JournalPath(), std::string("1 taken another-pc some-boot 10 20\n") + "2 taken " +
                                   host + " an-earlier-boot 10 20\n");
    EXPECT_EQ(Take(counter), 3u);
    Use(counter, 3);
    EXPECT_EQ(Content(path), "1\n"); // waits for the other PC's number
    EXPECT_NE(Content(counter.JournalPath()).find("\n1 taken another-pc some-boot 10 20\n"),
              std::string::npos)
        << Content(counter.JournalPath());
    // The other PC's chip verified: the counter passes it, the lost 2 and the used 3.
    Use(counter, 1);
    EXPECT_EQ(Content(path), "4\n");
    EXPECT_FALSE(Exists(counter.JournalPath()));
}

TEST_F(SerialCounterTest, AJournalThatIsNotThisProgramsIsRefusedRatherThanGuessedAt) {
    Put(path, "5\n");
    Put(counter.JournalPath(), "6 used\nseven taken\n");
    std::string error;
    EXPECT_FALSE(counter.Take(error));
    EXPECT_EQ(error, counter.JournalPath() +
                         ":2: not a line this program writes; the numbers taken are unknown");
    EXPECT_EQ(Content(path), "5\n");
}

TEST_F(SerialCounterTest, JournalLinesBelowTheCounterAreDoneWith) {
    // What a crash between the counter's and the journal's replacement leaves.
    Put(path, "5\n");
    Put(counter.JournalPath(), "3 used\n4 used\n6 used\n");
    EXPECT_EQ(Take(counter), 5u);
    Use(counter, 5);
    EXPECT_EQ(Content(path), "7\n");
}

TEST_F(SerialCounterTest, ACounterThatCannotBeHadSaysWhyAndReservesNothing) {
    SerialCounter elsewhere(folder / "no/such/folder/sn.txt");
    std::string error;
    EXPECT_FALSE(elsewhere.Take(error));
    EXPECT_EQ(error, "the lock " + (folder / "no/such/folder/sn.txt.lock") +
                         " cannot be opened: No such file or directory");
    // A counter that is a folder: nothing goes out, and the journal stays empty.
    ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    EXPECT_FALSE(counter.Take(error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(Exists(counter.JournalPath()));
}

TEST_F(SerialCounterTest, AReservationNotUsedIsGivenBackAndAUsedOneStays) {
    { cli::SerialReservation r(counter, Take(counter)); }
    EXPECT_EQ(Take(counter), 1u);
    {
        cli::SerialReservation r(counter, 1);
        std::string error;
        EXPECT_TRUE(r.Used(error)) << error;
    }
    EXPECT_EQ(Content(path), "2\n");
}

TEST_F(SerialCounterTest, ANumberWhoseChipVerifiedIsNeverGivenBackEvenWhenTheMarkFails) {
    {
        cli::SerialReservation r(counter, Take(counter));
        // The counter cannot be read once the chip has verified.
        ASSERT_EQ(unlink(path.c_str()), 0);
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        std::string error;
        EXPECT_FALSE(r.Used(error));
        EXPECT_EQ(error, path + ": Is a directory");
        ASSERT_EQ(rmdir(path.c_str()), 0);
        Put(path, "1\n");
    } // the reservation ends without giving 1 back: the chip has it
    EXPECT_EQ(Take(counter), 2u);
}

TEST_F(SerialCounterTest, StationsSharingTheCounterNeverHandOutANumberTwice) {
    // Several processes, each taking numbers as fast as it can; a quarter of the chips fail.
    constexpr int kStations = 4;
    constexpr int kChips = 60;
    std::vector<std::string> records;
    std::vector<pid_t> pids;
    for (int s = 0; s < kStations; ++s) {
        records.push_back(folder / ("station" + std::to_string(s)));
        const pid_t pid = fork();
        if (pid == 0) {
            SerialCounter mine(path);
            std::ofstream out(records.back());
            for (int chip = 0; chip < kChips; ++chip) {
                std::string error;
                const auto n = mine.Take(error);
                if (!n)
                    _exit(1);
                const bool fails = (chip + s) % 4 == 0;
                if (fails ? !mine.GiveBack(*n, error) : !mine.MarkUsed(*n, error))
                    _exit(1);
                if (!fails)
                    out << *n << "\n";
            }
            out.close();
            _exit(0);
        }
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::uint64_t> used;
    std::size_t count = 0;
    for (const std::string& record : records) {
        std::ifstream in(record);
        for (std::uint64_t n; in >> n; ++count)
            EXPECT_TRUE(used.insert(n).second) << n << " went into two chips";
    }
    // Every good chip has its own number, with no gap: 1 to their count.
    const std::size_t good = kStations * kChips * 3 / 4;
    EXPECT_EQ(count, good);
    ASSERT_FALSE(used.empty());
    EXPECT_EQ(*used.begin(), 1u);
    EXPECT_EQ(*used.rbegin(), good);
    EXPECT_EQ(Content(path), std::to_string(good + 1) + "\n");
}

} // namespace
