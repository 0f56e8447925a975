#include "platform/Assert.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

namespace {

TEST(TraceTest, CapturesWholeFormattedLines) {
    platform::TraceCapture capture;
    TRACE("Could not find the parallel port, LPT%d\n", 3);
    TRACE("%s", "no line end");
    EXPECT_EQ(capture.Lines(), (std::vector<std::string>{"Could not find the parallel port, LPT3\n",
                                                         "no line end"}));
}

TEST(TraceTest, NestedCapturesRestoreTheOuterOne) {
    platform::TraceCapture outer;
    {
        platform::TraceCapture inner;
        TRACE("inner\n");
        EXPECT_TRUE(inner.Contains("inner\n"));
    }
    TRACE("outer\n");
    EXPECT_EQ(outer.Lines(), std::vector<std::string>{"outer\n"});
}

TEST(AssertTest, AFailedAssertionIsCountedAndTracedButDoesNotStopTheProgram) {
    platform::TraceCapture capture;
    const int before = platform::AssertionFailureCount();
    int reached = 0;
    ASSERT(1 + 1 == 2);
    ASSERT(reached == 1);
    reached = 1;
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(platform::AssertionFailureCount() - before, 1);
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_EQ(capture.Lines()[0].rfind("Assertion failed: reached == 1, ", 0), 0u);
}

} // namespace
