// The two back ends on a real parallel port. These need the hardware: set TARVIK_REAL_LPT
// to the LPT number of a port with nothing plugged in (its data lines are then free to
// echo) and run this program without the ppdev stand-in.
#include "platform/DirectBackend.h"
#include "platform/ErrorCodes.h"
#include "platform/KernelPorts.h"
#include "platform/PpdevBackend.h"
#include "platform/PpdevDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>

namespace {

class RealPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (dlsym(RTLD_DEFAULT, "tarvik_ppdev_stand_in_loaded") != nullptr)
            GTEST_SKIP() << "the ppdev stand-in is loaded; a real port needs the real kernel";
        const char* lpt = std::getenv("TARVIK_REAL_LPT");
        if (lpt == nullptr)
            GTEST_SKIP() << "needs a real parallel port: set TARVIK_REAL_LPT to its LPT number";
        m_lpt = std::atoi(lpt);
        m_claim = platform::ClaimPpdevPort(m_lpt);
        if (m_claim == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "LPT" << m_lpt << " cannot be claimed through ppdev (error "
                         << GetLastError() << ")";
        const auto port = platform::ReadKernelPort(m_lpt - 1);
        ASSERT_TRUE(port.has_value());
        m_base = port->base;
    }

    void TearDown() override {
        if (m_claim != INVALID_HANDLE_VALUE)
            platform::ReleasePpdevPort(m_claim);
    }

    // The data latch of a port in forward direction reads back what was written.
    static void ExpectDataEcho(platform::IoBackend& backend, std::uint16_t base) {
        backend.Out(static_cast<std::uint16_t>(base + 2), 0x04); // forward, INIT high
        for (std::uint8_t pattern : {0x55, 0xAA, 0x00, 0xFF}) {
            backend.Out(base, pattern);
            EXPECT_EQ(backend.In(base), pattern);
        }
    }

    int m_lpt = 0;
    HANDLE m_claim = INVALID_HANDLE_VALUE;
    std::uint16_t m_base = 0;
};

TEST_F(RealPortTest, PpdevBackEndEchoesTheDataRegister) {
    auto backend = platform::LoadPpdevBackend();
    ASSERT_NE(backend, nullptr);
    ExpectDataEcho(*backend, m_base);
}

TEST_F(RealPortTest, DirectBackEndEchoesTheDataRegister) {
    if (!platform::DirectIoAvailable())
        GTEST_SKIP() << "raw I/O is not permitted (needs CAP_SYS_RAWIO and a kernel that is "
                        "not locked down)";
    ExpectDataEcho(platform::DirectIoBackend(), m_base);
}

} // namespace
