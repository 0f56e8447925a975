#include "tests/ppdev/StandInFixture.h"

#include "platform/Machine.h"

#include <cstdlib>
#include <dlfcn.h>

namespace testing_support {

namespace {

// The stand-in's functions, looked up in the running process: they are there only when
// the stand-in was preloaded.
struct StandInCalls {
    int (*loaded)() = nullptr;
    void (*reset)() = nullptr;
    void (*clearLog)() = nullptr;
    void (*useClock)(void*) = nullptr;
    void (*counters)(TarvikPpdevCounters*) = nullptr;
    size_t (*log)(char*, size_t) = nullptr;
    int (*hardware)(int, int) = nullptr;
    int (*flash)(int, unsigned) = nullptr;
};

template <typename F> void Find(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

const StandInCalls& Calls() {
    static const StandInCalls calls = [] {
        StandInCalls c;
        Find(c.loaded, "tarvik_ppdev_stand_in_loaded");
        Find(c.reset, "tarvik_ppdev_stand_in_reset");
        Find(c.clearLog, "tarvik_ppdev_stand_in_clear_log");
        Find(c.useClock, "tarvik_ppdev_stand_in_use_clock");
        Find(c.counters, "tarvik_ppdev_stand_in_counters");
        Find(c.log, "tarvik_ppdev_stand_in_log");
        Find(c.hardware, "tarvik_ppdev_stand_in_hardware");
        Find(c.flash, "tarvik_ppdev_stand_in_flash");
        return c;
    }();
    return calls;
}

} // namespace

void StandInTest::SetUp() {
    const StandInCalls& calls = Calls();
    if (calls.loaded == nullptr || calls.loaded() != 1)
        GTEST_SKIP() << "the ppdev stand-in is not preloaded (ctest runs this program with "
                        "LD_PRELOAD set to it)";
    m_loaded = true;
    platform::SelectMachine(nullptr); // the real PC, whose system calls reach the stand-in
    calls.useClock(&*m_clock);
    SetScene("");
}

void StandInTest::TearDown() {
    if (!m_loaded)
        return;
    Calls().useClock(nullptr);
    unsetenv("TARVIK_PPDEV_SCENE");
}

void StandInTest::SetScene(const std::string& scene) {
    setenv("TARVIK_PPDEV_SCENE", scene.c_str(), 1);
    Calls().reset();
}

std::string StandInTest::Log() const {
    std::string text(Calls().log(nullptr, 0), '\0');
    Calls().log(text.data(), text.size() + 1);
    return text;
}

void StandInTest::ClearLog() {
    Calls().clearLog();
}

TarvikPpdevCounters StandInTest::Counters() const {
    TarvikPpdevCounters counters{};
    Calls().counters(&counters);
    return counters;
}

int StandInTest::Hardware(int parport, TarvikPpdevRegister which) const {
    return Calls().hardware(parport, which);
}

int StandInTest::Flash(int parport, unsigned byteAddress) const {
    return Calls().flash(parport, byteAddress);
}

} // namespace testing_support
