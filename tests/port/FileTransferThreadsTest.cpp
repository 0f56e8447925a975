// Two CParallelPort objects on two threads, LPT1 and LPT2 of one simulated PC joined by the
// nibble cable: whole files go from one to the other exactly as two PCs would send them.
//
// These tests run on the real clock. On the virtual clock, time moves with each port access
// of either thread, so a thread that the scheduler keeps waiting would see the other one
// spin through the whole time-out in a few milliseconds.
#include "tests/port/TransferTestSupport.h"

#include "platform/Trace.h"
#include "platform/simulated/SimulatedMachine.h"
#include "port/ParallelPort.h"
#include "port/ParallelPortFileTransfer.h"
#include "sim/NibbleCable.h"
#include "sim/SimulatedPc.h"

#include <gtest/gtest.h>

#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <thread>

namespace {

using namespace transfer_test;

class FileTransferThreadsTest : public ::testing::TestWithParam<sim::PortKind> {
protected:
    FileTransferThreadsTest()
        : m_lpt1(m_pc.InstallPort(0x378, GetParam())), m_lpt2(m_pc.InstallPort(0x278, GetParam())),
          m_machine(m_pc), m_selected(m_machine) {
        m_pc.SetLptDevice(1, sim::SimulatedPc::LptState::Present);
        m_pc.SetLptDevice(2, sim::SimulatedPc::LptState::Present);
        m_cable.Connect(m_lpt1, m_lpt2);
        m_port1.emplace();
        m_port2.emplace();
        m_port1->Open(1);
        m_port2->Open(2);
    }
    ~FileTransferThreadsTest() override {
        m_port1.reset();
        m_port2.reset();
        m_lpt1.Attach(nullptr);
        m_lpt2.Attach(nullptr);
    }

    struct Codes {
        DWORD sender = ERROR_SUCCESS;
        DWORD receiver = ERROR_SUCCESS;
    };

    // Both sides set up first, each on its own thread, then one sends and the other
    // receives, as two PCs would.
    static Codes Run(CParallelPort& from, const std::string& source, CParallelPort& to,
                     const std::string& destination) {
        std::latch bothSetUp(2);
        auto side = [&](CParallelPort& port,
                        const std::function<void(CParallelPortFileTransfer&)>& operation) {
            std::unique_ptr<CParallelPortFileTransfer> transfer;
            const DWORD code =
                ThrownCode([&] { transfer = std::make_unique<CParallelPortFileTransfer>(&port); });
            bothSetUp.arrive_and_wait();
            if (code != ERROR_SUCCESS)
                return code;
            return ThrownCode([&] { operation(*transfer); });
        };
        Codes codes;
        std::thread sender([&] {
            codes.sender = side(from, [&](CParallelPortFileTransfer& t) { t.SendFile(source); });
        });
        std::thread receiver([&] {
            codes.receiver =
                side(to, [&](CParallelPortFileTransfer& t) { t.ReceiveFile(destination); });
        });
        sender.join();
        receiver.join();
        return codes;
    }

    sim::SimulatedPc m_pc;
    sim::ParallelPortHardware& m_lpt1;
    sim::ParallelPortHardware& m_lpt2;
    sim::NibbleCable m_cable;
    platform::SimulatedMachine m_machine;
    platform::ScopedMachine m_selected;
    platform::TraceCapture m_trace;
    std::optional<CParallelPort> m_port1;
    std::optional<CParallelPort> m_port2;
    TempDirectory m_dir;
};

TEST_P(FileTransferThreadsTest, FilesArriveByteForByte) {
    // Empty: the header alone. 4096: one full chunk. 5000: a full chunk and 904 bytes.
    for (const std::size_t size : {std::size_t{0}, std::size_t{4096}, std::size_t{5000}}) {
        SCOPED_TRACE(size);
        const std::string source = m_dir / ("sent-" + std::to_string(size) + ".bin");
        const std::string destination = m_dir / "arrived.bin";
        const Bytes contents = Pattern(size, static_cast<std::uint32_t>(size));
        WriteFile(source, contents);

        const Codes codes = Run(*m_port1, source, *m_port2, destination);
        EXPECT_EQ(codes.sender, DWORD{ERROR_SUCCESS});
        EXPECT_EQ(codes.receiver, DWORD{ERROR_SUCCESS});
        ASSERT_TRUE(std::filesystem::exists(destination));
        EXPECT_EQ(ReadFile(destination), contents);
        EXPECT_EQ(m_trace.Lines(), std::vector<std::string>{});
    }
}

TEST_P(FileTransferThreadsTest, TheOtherWayRoundAsWell) {
    const std::string source = m_dir / "back.bin";
    const std::string destination = m_dir / "front.bin";
    const Bytes contents = Pattern(5000, 99);
    WriteFile(source, contents);
    const Codes codes = Run(*m_port2, source, *m_port1, destination);
    EXPECT_EQ(codes.sender, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(codes.receiver, DWORD{ERROR_SUCCESS});
    EXPECT_EQ(ReadFile(destination), contents);
}

INSTANTIATE_TEST_SUITE_P(PortKinds, FileTransferThreadsTest,
                         testing::Values(sim::PortKind::Ps2, sim::PortKind::Ecp),
                         [](const testing::TestParamInfo<sim::PortKind>& info) {
                             return info.param == sim::PortKind::Ps2 ? "Ps2" : "Ecp";
                         });

} // namespace
