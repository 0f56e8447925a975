// A test on the real machine whose ppdev nodes and kernel files are the stand-in's: the
// scene of ports is set per test, the stand-in's chip shares the test's virtual clock, and
// the stand-in's record of the system calls can be looked at.
#pragma once

#include "base/Clock.h"
#include "platform/Trace.h"
#include "tests/ppdev/preload/StandIn.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

class StandInTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets TARVIK_PPDEV_SCENE; the stand-in builds it afresh at the next open.
    void SetScene(const std::string& scene);

    std::string Log() const;
    void ClearLog();
    TarvikPpdevCounters Counters() const;
    int Hardware(int parport, TarvikPpdevRegister which) const;
    int Flash(int parport, unsigned byteAddress) const;

    platform::ScopedVirtualClock m_clock;
    platform::TraceCapture m_trace;

private:
    bool m_loaded = false;
};

} // namespace testing_support
