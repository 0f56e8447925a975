#include "platform/ErrorCodes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

namespace {

TEST(ErrorCodesTest, ErrnoMapsToTheWin32CodeAtTheBoundary) {
    struct Case {
        int error;
        DWORD code;
    };
    for (const Case& c :
         {Case{ENOENT, 2}, Case{EACCES, 5}, Case{EPERM, 5}, Case{EBUSY, 170}, Case{ENOSPC, 112},
          Case{ETIMEDOUT, 1460}, Case{ENOTDIR, 3}, Case{EWOULDBLOCK, 32}, Case{EAGAIN, 32}}) {
        EXPECT_EQ(platform::Win32ErrorFromErrno(c.error), c.code) << c.error;
    }
    EXPECT_EQ(platform::Win32ErrorFromErrno(EPIPE), platform::kErrnoBit | EPIPE);
}

TEST(ErrorCodesTest, EveryMappedCodeHasAText) {
    for (int error : {ENOENT, EACCES, EBUSY, ENOSPC, ETIMEDOUT, ENOTDIR, EIO, ENODEV, EROFS}) {
        const DWORD code = platform::Win32ErrorFromErrno(error);
        const auto text = platform::SystemErrorText(code);
        ASSERT_TRUE(text.has_value()) << code;
        EXPECT_FALSE(text->empty());
        EXPECT_NE(text->back(), '\n');
    }
    EXPECT_FALSE(platform::SystemErrorText(99999).has_value());
    EXPECT_FALSE(platform::SystemErrorText(platform::kErrnoBit).has_value());
}

TEST(ErrorCodesTest, LastErrorBelongsToTheCallingThread) {
    SetLastError(ERROR_TIMEOUT);
    DWORD seenThere = 1;
    std::thread([&] {
        seenThere = GetLastError();
        platform::SetLastErrorFromErrno(EACCES);
    }).join();
    EXPECT_EQ(seenThere, 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

} // namespace
