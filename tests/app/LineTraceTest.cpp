// --trace-lines end to end: a Program run of the window on the simulated PC that --simulate
// sets up, recorded by the session's probe, then decoded by sigrok's SPI decoder the way a
// user would look at it in PulseView. The decoded bytes must be the instructions the
// program sent.
#include "tests/app/DeviceOpsFixture.h"

#include "platform/startup/SimulationSetup.h"
#include "platform/ui/FileDialog.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <regex>
#include <sstream>

namespace {

// Runs a command and gives what it printed on its standard output (and its status).
std::string Run(const std::string& command, int& status) {
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), n);
    status = ::pclose(pipe);
    return output;
}

// The bytes sigrok's SPI decoder shows on one line ("mosi" or "miso"), in order. RESET
// serves as the chip select: the chip listens while it is low. The dump is read as a user
// would first try it, without input options: sigrok makes one sample per tick of the
// dump's timescale.
std::vector<std::uint8_t> DecodedBytes(const std::string& vcd, const std::string& which,
                                       std::string& failure) {
    const std::string command = "sigrok-cli -i '" + vcd +
                                "' -P spi:clk=SCK:mosi=MOSI:miso=MISO:cs=RESET:cpol=0:cpha=0"
                                " -A spi=" +
                                which + "-data 2>&1";
    int status = 0;
    const std::string output = Run(command, status);
    std::vector<std::uint8_t> bytes;
    if (status != 0) {
        failure = command + " failed (" + std::to_string(status) + "):\n" + output;
        return bytes;
    }
    // Lines such as "spi-1: AC".
    static const std::regex line("^spi-1: ([0-9A-Fa-f]{2})$");
    std::istringstream lines(output);
    std::string text;
    std::smatch match;
    while (std::getline(lines, text))
        if (std::regex_match(text, match, line))
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(match[1].str(), nullptr, 16)));
    return bytes;
}

class LineTraceTest : public ::testing::Test {
protected:
    platform::ScopedVirtualClock m_clock;
    tarvik::test::ScopedConfigHome m_config;
    platform::ui::RecordingPresenter m_boxes;
};

TEST_F(LineTraceTest, SigrokDecodesTheEnableAndEveryWriteAndReadBackOfAProgramRun) {
    m_config.WriteProfile("[S8535]\r\nLPT PORT=1\r\nDELAY BIT=1\r\nDELAY BYTE=1\r\n");
    const std::string vcd = m_config.Dir() + "/lines.vcd";
    const std::string rom = std::string(TARVIK_SOURCE_DIR) + "/tests/data/blink/blink.rom";
    std::array<BYTE, 8192> image{};
    DWORD last = 0;
    {
        SimulatedPcSession session(m_config.Dir() + "/chip.hex");
        ASSERT_TRUE(session.TraceLines(vcd)) << session.Messages();
        platform::ScopedMachine selected(session.Machine());
        DialogAccess dialog;
        dialog.Create();
        platform::ui::ScriptedFileDialogPresenter files;
        files.Choose(rom);
        dialog.OnButtonOpenHexFile();
        ASSERT_EQ(dialog.m_Progress.GetWindowText(), "Load Hex File Ok");
        dialog.OnButtonProgram();
        ASSERT_EQ(dialog.m_Progress.GetWindowText(), "Program Flash Ok");
        ASSERT_TRUE(m_boxes.Texts().empty());
        std::copy(dialog.m_FlashImage.begin(), dialog.m_FlashImage.end(), image.begin());
        last = dialog.m_nLastAddress;
    } // the session ends and closes the dump

    // Programming Enable, then per byte (low byte, high byte) its Write Program Memory and
    // the Read Program Memory that checks it.
    std::vector<std::uint8_t> expected{0xAC, 0x53, 0x00, 0x00};
    for (DWORD b = 0; b <= (last | 1); ++b) {
        const auto hi = static_cast<std::uint8_t>((b / 2) >> 8);
        const auto lo = static_cast<std::uint8_t>((b / 2) & 0xFF);
        const bool low = b % 2 == 0;
        expected.insert(expected.end(),
                        {static_cast<std::uint8_t>(low ? 0x40 : 0x48), hi, lo, image[b],
                         static_cast<std::uint8_t>(low ? 0x20 : 0x28), hi, lo, 0x00});
    }
    ASSERT_GT(last, 16u);

    std::string failure;
    const auto mosi = DecodedBytes(vcd, "mosi", failure);
    ASSERT_EQ(failure, "");
    EXPECT_EQ(mosi, expected);
    // The chip echoes each byte one byte later: 0x53 comes back in the third byte.
    const auto miso = DecodedBytes(vcd, "miso", failure);
    ASSERT_EQ(failure, "");
    ASSERT_EQ(miso.size(), expected.size());
    EXPECT_EQ(miso[2], 0x53);
    // Each read-back answers, in its fourth byte, the byte that was written.
    for (DWORD b = 0; b <= (last | 1); ++b)
        ASSERT_EQ(miso[4 + 8 * b + 7], image[b]) << "byte " << b;
}

} // namespace
