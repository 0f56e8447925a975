#include "port/ParallelException.h"

#include "platform/ErrorCodes.h"
#include "platform/Trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {

TEST(ParallelExceptionTest, TextsAreTheSystemMessagesForTheCodes) {
    struct Case {
        DWORD code;
        const char* text;
    };
    for (const Case& c :
         {Case{2, "The system cannot find the file specified."}, Case{5, "Access is denied."},
          Case{55, "The specified network resource or device is no longer available."},
          Case{170, "The requested resource is in use."},
          Case{1460, "This operation returned because the timeout period expired."}}) {
        CParallelException e(c.code);
        EXPECT_EQ(e.GetErrorMessage(), c.text);
        char buffer[256];
        UINT help = 77;
        EXPECT_TRUE(e.GetErrorMessage(buffer, sizeof buffer, &help));
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(help, 0u);
    }
}

TEST(ParallelExceptionTest, AnErrnoWithoutWin32CodeKeepsItsOwnText) {
    const DWORD code = platform::Win32ErrorFromErrno(EPIPE);
    EXPECT_EQ(code, platform::kErrnoBit | EPIPE);
    EXPECT_EQ(CParallelException(code).GetErrorMessage(), "Broken pipe.");
}

TEST(ParallelExceptionTest, UnknownCodeHasNoTextAndAnEmptyBuffer) {
    CParallelException e(0x0FFFFFFF);
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_FALSE(e.GetErrorMessage(buffer, sizeof buffer, nullptr));
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(e.GetErrorMessage(), "");
}

TEST(ParallelExceptionTest, NeverWritesMoreThanTheCapacity) {
    CParallelException e(ERROR_ACCESS_DENIED); // "Access is denied."
    for (UINT capacity : {1u, 2u, 7u, 17u, 18u, 19u}) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_TRUE(e.GetErrorMessage(buffer, capacity, nullptr));
        const std::size_t expected = std::min<std::size_t>(capacity - 1, 17);
        EXPECT_EQ(std::strlen(buffer), expected) << "capacity " << capacity;
        EXPECT_EQ(std::strncmp(buffer, "Access is denied.", expected), 0);
        for (std::size_t i = capacity; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "wrote past capacity " << capacity;
    }
}

TEST(ParallelExceptionTest, ThrowTakesTheLastErrorForCodeZero) {
    platform::TraceCapture trace;
    SetLastError(ERROR_ACCESS_DENIED);
    try {
        ThrowParallelException(0);
    } catch (const CException& e) {
        const auto* parallel = dynamic_cast<const CParallelException*>(&e);
        ASSERT_NE(parallel, nullptr);
        EXPECT_EQ(parallel->m_dwError, 5u);
    }
    try {
        ThrowParallelException(1460);
    } catch (const CParallelException& e) {
        EXPECT_EQ(e.m_dwError, 1460u);
    }
    const std::vector<std::string> expected = {
        "Warning: throwing CParallelException for error 5\n",
        "Warning: throwing CParallelException for error 1460\n"};
    EXPECT_EQ(trace.Lines(), expected);
}

TEST(ParallelExceptionTest, DumpNamesTheClassAndTheCode) {
    CParallelException e(1460);
    std::ostringstream out;
    e.Dump(out);
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("a CParallelException at $", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.find('\n')), "\nm_dwError = 1460");
}

} // namespace
