// The whole way down on the real machine: a chip on the programming adapter is erased,
// programmed and verified through the port object, the driver back end and the ppdev
// requests that the stand-in serves.
#include "tests/ppdev/StandInFixture.h"

#include "base/Clock.h"
#include "port/ParallelPort.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using Frame = std::array<std::uint8_t, 4>;

// A serial programmer written from the chip's programming sequence, on the port object's
// line-level registers: SCK = data bit 0, RESET = data bit 1, MOSI = control bit 0 (STROBE),
// MISO = status bit 6 (ACK).
class Programmer {
public:
    explicit Programmer(CParallelPort& port) : m_port(port) {}

    // SCK low, a RESET pulse, RESET held low, then the wait the chip needs before it
    // listens; Programming Enable, with one extra SCK pulse after each failed attempt.
    bool Enable() {
        SetSck(false);
        SetReset(true);
        SetReset(false);
        Sleep(25);
        for (int attempt = 0; attempt < 32; ++attempt) {
            if (Transfer({0xAC, 0x53, 0x00, 0x00})[2] == 0x53)
                return true;
            SetSck(true);
            SetSck(false);
        }
        return false;
    }

    // Chip Erase ends only with a RESET pulse, so programming mode is entered again.
    bool Erase() {
        Transfer({0xAC, 0x80, 0x00, 0x00});
        Sleep(20);
        return Enable();
    }

    std::uint8_t Signature(unsigned index) {
        return Transfer({0x30, 0x00, static_cast<std::uint8_t>(index), 0x00})[3];
    }

    void WriteFlash(unsigned byteAddress, std::uint8_t value) {
        const unsigned word = byteAddress / 2;
        const std::uint8_t op = (byteAddress & 1) != 0 ? 0x48 : 0x40;
        Transfer(
            {op, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word), value});
        Sleep(5); // t_WD_FLASH is 4 ms
    }

    std::uint8_t ReadFlash(unsigned byteAddress) {
        const unsigned word = byteAddress / 2;
        const std::uint8_t op = (byteAddress & 1) != 0 ? 0x28 : 0x20;
        return Transfer(
            {op, static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word), 0})[3];
    }

    void Release() { SetReset(true); }

private:
    // Most significant bit first: MOSI set, MISO read where the chip left it after the
    // previous falling edge, then the clock pulse that shifts MOSI in.
    Frame Transfer(const Frame& out) {
        Frame in{};
        for (std::size_t i = 0; i < out.size(); ++i) {
            for (int bit = 7; bit >= 0; --bit) {
                SetMosi(((out[i] >> bit) & 1) != 0);
                if ((m_port.ReadStatus() & 0x40) != 0)
                    in[i] = static_cast<std::uint8_t>(in[i] | (1u << bit));
                SetSck(true);
                SetSck(false);
            }
        }
        return in;
    }

    void SetSck(bool high) { SetData(0x01, high); }
    void SetReset(bool high) { SetData(0x02, high); }
    void SetData(int mask, bool high) {
        const int data = m_port.ReadData();
        m_port.WriteData(high ? data | mask : data & ~mask);
    }
    void SetMosi(bool high) {
        const int control = m_port.ReadControl();
        m_port.WriteControl(high ? control | 0x01 : control & ~0x01);
    }

    CParallelPort& m_port;
};

class PpdevProgramTest : public testing_support::StandInTest {};

TEST_F(PpdevProgramTest, ProgramsAndVerifiesTheWholeFlashThroughPpdev) {
    SetScene("parport0=ecp@0x378,adapter");
    CParallelPort port;
    port.Open(1);
    Programmer programmer(port);

    ASSERT_TRUE(programmer.Enable()) << "no answer to Programming Enable";
    EXPECT_EQ(programmer.Signature(0), 0x1E);
    EXPECT_EQ(programmer.Signature(1), 0x93);
    EXPECT_EQ(programmer.Signature(2), 0x03);
    ASSERT_TRUE(programmer.Erase());

    std::vector<std::uint8_t> image(8192);
    std::mt19937 random(8535);
    for (std::uint8_t& byte : image)
        byte = static_cast<std::uint8_t>(random());
    image[0] = 0xFF; // left as erased, and a cell whose reading shows nothing of a write
    image[1] = 0x00;

    const unsigned requestsBefore = Counters().registerRequests;
    for (unsigned address = 0; address < image.size(); ++address)
        programmer.WriteFlash(address, image[address]);

    unsigned mismatches = 0;
    for (unsigned address = 0; address < image.size(); ++address) {
        const std::uint8_t read = programmer.ReadFlash(address);
        if (read != image[address] && ++mismatches <= 5)
            ADD_FAILURE() << "byte " << address << " reads 0x" << std::hex << int(read)
                          << " instead of 0x" << int(image[address]);
    }
    EXPECT_EQ(mismatches, 0u);
    programmer.Release();
    port.Close();

    // The chip itself holds the image, not only what came back on MISO.
    for (unsigned address = 0; address < image.size(); ++address)
        ASSERT_EQ(Flash(0, address), image[address]) << "flash byte " << address;
    EXPECT_GT(Counters().registerRequests - requestsBefore, 16384u * 32u)
        << "the run did not go through the ppdev requests";
    EXPECT_EQ(Counters().unclaimedRequests, 0u);
}

} // namespace
