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

TEST(TraceTest, ALineCutAtTheBufferSizeKeepsItsLineEnd) {
    platform::TraceCapture capture;
    const std::string path(3000, 'x');
    TRACE("Could not open the file to send, %s\n", path.c_str());
    TRACE("next\n");
    const std::vector<std::string> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_LT(lines[0].size(), path.size());
    EXPECT_EQ(lines[0].rfind("Could not open the file to send, xxx", 0), 0u);
    EXPECT_EQ(lines[0].back(), '\n');
    EXPECT_EQ(lines[0].find('\n'), lines[0].size() - 1) << "one line, not two";
    EXPECT_EQ(lines[1], "next\n");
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
