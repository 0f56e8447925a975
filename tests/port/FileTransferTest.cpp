#include "tests/port/NibblePortFixture.h"
#include "tests/port/TransferTestSupport.h"

#include "base/Clock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace transfer_test;

class TransferProbe : public CParallelPortFileTransfer {
public:
    using CParallelPortFileTransfer::CParallelPortFileTransfer;
    CParallelPort* Port() const { return m_pPort; }
};

class FileTransferTest : public NibblePortFixture {
protected:
    // A transfer object set up against a peer that shows its idle level at once; the peer
    // then runs the script the test gives it.
    std::unique_ptr<TransferProbe> SetUpWith(sim::ScriptedPeer& peer) {
        Plug(peer);
        auto transfer = std::make_unique<TransferProbe>(&*m_port);
        m_trace.Clear();
        return transfer;
    }
    // How many port data-line changes the peer has seen since it was plugged in.
    static std::size_t LineChanges(const sim::ScriptedPeer& peer) {
        return peer.DataChanges().size() - 1;
    }

    TempDirectory m_dir;
};

TEST_F(FileTransferTest, SetUpWithoutAnAnsweringPeerThrowsTimeoutAfterOneSecond) {
    sim::ScriptedPeer peer(0x00); // the other PC holds its handshake low and never moves
    Plug(peer, 0x55);
    const DWORD start = GetTickCount();
    EXPECT_EQ(ThrownCode([&] { TransferProbe transfer(&*m_port); }), DWORD{ERROR_TIMEOUT});
    EXPECT_EQ(GetTickCount() - start, 1001u); // more than 1000 ms, and not a tick more
    EXPECT_EQ(m_hardware.DataLatch(), 0x08);  // our own idle level is up
    EXPECT_EQ(m_trace.Lines(),
              (std::vector<std::string>{"Could not setup file transfer, other end busy\n",
                                        Warning(ERROR_TIMEOUT)}));
}

TEST_F(FileTransferTest, SetUpWaitsForAPeerThatAnswersWithinTheTimeOut) {
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp(600 * kMs);
    Plug(peer, 0x55);
    const DWORD start = GetTickCount();
    TransferProbe transfer(&*m_port);
    EXPECT_EQ(GetTickCount() - start, 600u);
    EXPECT_EQ(transfer.Port(), &*m_port);
    EXPECT_EQ(WritesAfterPlug(peer), Bytes{0x08});
    EXPECT_TRUE(m_trace.Lines().empty());
}

TEST_F(FileTransferTest, SetUpOnAClosedPortOrNoPortThrowsTheClosedPortErrorAndTouchesNothing) {
    m_port->Close();
    const std::uint64_t before = NowMicroseconds();
    for (CParallelPort* port : {&*m_port, static_cast<CParallelPort*>(nullptr)}) {
        m_trace.Clear();
        try {
            TransferProbe transfer(port);
            ADD_FAILURE() << "a transfer object exists without an open port";
        } catch (const CParallelException& e) {
            EXPECT_EQ(e.m_dwError, static_cast<DWORD>(ERROR_INVALID_HANDLE));
        }
        EXPECT_TRUE(m_trace.Contains("Could not setup file transfer, the port is not open\n"));
    }
    EXPECT_EQ(NowMicroseconds(), before);
    EXPECT_GE(NewAssertionFailures(), 2);
}

TEST_F(FileTransferTest, TheNameFieldHoldsTheLastPathComponentZeroPadded) {
    struct Case {
        std::string path;
        std::string name;
    };
    const std::string longName(300, 'n');
    const Case cases[] = {
        {"/home/user/some.dir/abcdef.txt", "abcdef.txt"},
        {"abcdef.txt", "abcdef.txt"},
        {"./x", "x"},
        {"C:\\dos\\file.rom", "C:\\dos\\file.rom"}, // a backslash is a name character here
        {"/tmp/" + longName, std::string(259, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        BYTE field[CParallelPortFileTransfer::kNameFieldSize];
        std::memset(field, 0xEE, sizeof field);
        CParallelPortFileTransfer::MakeNameField(c.path, field);
        Bytes expected(CParallelPortFileTransfer::kNameFieldSize, 0);
        std::copy(c.name.begin(), c.name.end(), expected.begin());
        EXPECT_EQ(Bytes(std::begin(field), std::end(field)), expected);
    }
}

TEST_F(FileTransferTest, SendFilePutsHeaderAndContentsOnTheLine) {
    std::filesystem::create_directory(m_dir.Path() / "some.dir");
    const std::string path = m_dir / "some.dir/abcdef.txt";
    const Bytes contents = Pattern(5000);
    WriteFile(path, contents);

    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().ReceiveBytes(264 + contents.size());
    auto transfer = SetUpWith(peer);
    transfer->SendFile(path);

    const Bytes received = peer.ReceivedBytes();
    ASSERT_EQ(received.size(), 264 + contents.size());
    // Ten characters of name, then 250 zeros; the length 5000 = 0x1388, low byte first.
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 10), Bytes(path.end() - 10, path.end()));
    EXPECT_EQ(Bytes(received.begin() + 10, received.begin() + 260), Bytes(250, 0));
    EXPECT_EQ(Bytes(received.begin() + 260, received.begin() + 264),
              (Bytes{0x88, 0x13, 0x00, 0x00}));
    EXPECT_EQ(Bytes(received.begin() + 264, received.end()), contents);
    EXPECT_TRUE(m_trace.Lines().empty());
}

TEST_F(FileTransferTest, AnEmptyFileTravelsAsTheHeaderAlone) {
    const std::string path = m_dir / "empty";
    WriteFile(path, {});
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().ReceiveBytes(264);
    auto transfer = SetUpWith(peer);
    transfer->SendFile(path);
    EXPECT_EQ(peer.ReceivedBytes(), Stream("empty", {}));
    EXPECT_EQ(LineChanges(peer), 264u * 4); // four per byte, nothing else
}

TEST_F(FileTransferTest, ReceiveFileWritesTheContentsToItsOwnPathWhateverTheName) {
    const std::string path = m_dir / "received.bin";
    WriteFile(path, Pattern(9000, 7)); // a longer file already there is emptied first
    const Bytes contents = Pattern(5000, 3);
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().SendBytes(Stream("other-name.rom", contents));
    auto transfer = SetUpWith(peer);
    transfer->ReceiveFile(path);
    EXPECT_EQ(ReadFile(path), contents);
    EXPECT_TRUE(peer.Finished());
    EXPECT_FALSE(std::filesystem::exists(m_dir / "other-name.rom"));
    EXPECT_TRUE(m_trace.Lines().empty());

    // A length of 0 leaves an empty file.
    sim::ScriptedPeer empty(0x08);
    empty.SendBytes(Stream("x", {}));
    m_hardware.Attach(nullptr);
    Plug(empty);
    transfer->ReceiveFile(path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// A sender that stops after `sent` bytes of a 5000-byte file, or starts too late.
struct ReceiveFailure {
    std::size_t sent;
    std::uint64_t pauseMs;
    const char* line;
};
const ReceiveFailure kReceiveFailures[] = {
    {0, 0, "Failed to receive the filename\n"},
    {100, 0, "Failed to receive the filename\n"},
    {262, 0, "Failed to receive the file length\n"},
    {264 + 4096 + 10, 0, "Failed to receive the file contents\n"},
    {264 + 5000, 1001, "Failed to receive the filename\n"}, // all of it, but too late
};

TEST_F(FileTransferTest, AReceiveThatTimesOutDeletesTheFileItCreated) {
    const Bytes stream = Stream("f", Pattern(5000));
    for (const ReceiveFailure& c : kReceiveFailures) {
        SCOPED_TRACE(c.line + std::to_string(c.sent));
        const std::string path = m_dir / "lost.bin";
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().Pause(c.pauseMs * kMs);
        peer.SendBytes(Bytes(stream.begin(), stream.begin() + static_cast<long>(c.sent)));
        auto transfer = SetUpWith(peer);
        EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(path); }), DWORD{ERROR_TIMEOUT});
        EXPECT_EQ(m_trace.Lines(), (std::vector<std::string>{c.line, Warning(ERROR_TIMEOUT)}));
        EXPECT_FALSE(std::filesystem::exists(path));
        transfer.reset();
        m_hardware.Attach(nullptr);
    }
}

// The names in a folder, to see that no temporary file stayed behind.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileTransferTest, AReceiveCutShortKeepsTheFileThatWasThereAndLeavesNothingElse) {
    const std::string path = m_dir / "kept.bin";
    const Bytes old = Pattern(9000, 7);
    const Bytes stream = Stream("f", Pattern(5000));
    for (const ReceiveFailure& c : kReceiveFailures) {
        SCOPED_TRACE(c.line + std::to_string(c.sent));
        WriteFile(path, old);
        ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().Pause(c.pauseMs * kMs);
        peer.SendBytes(Bytes(stream.begin(), stream.begin() + static_cast<long>(c.sent)));
        auto transfer = SetUpWith(peer);
        EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(path); }), DWORD{ERROR_TIMEOUT});
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(NamesIn(m_dir.Path()), std::vector<std::string>{"kept.bin"});
        EXPECT_EQ(transfer->GetLastLength(), 0u);
        transfer.reset();
        m_hardware.Attach(nullptr);
    }

    // A receive that completes replaces it, with the old file's mode.
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().SendBytes(stream);
    auto transfer = SetUpWith(peer);
    transfer->ReceiveFile(path);
    EXPECT_EQ(ReadFile(path), Pattern(5000));
    EXPECT_EQ(transfer->GetLastLength(), 5000u);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(NamesIn(m_dir.Path()), std::vector<std::string>{"kept.bin"});
}

// A destination that another program holds under a lock is refused with the sharing
// violation before a byte is taken, and stays as it was.
TEST_F(FileTransferTest, ADestinationLockedElsewhereIsASharingViolation) {
    const std::string path = m_dir / "busy.bin";
    WriteFile(path, Pattern(100, 1));
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().SendBytes(Stream("x", Pattern(10)));
    auto transfer = SetUpWith(peer);
    const std::size_t changes = LineChanges(peer);
    EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(path); }), DWORD{ERROR_SHARING_VIOLATION});
    EXPECT_EQ(m_trace.Lines(),
              (std::vector<std::string>{"Could not open the file to receive into, " + path + "\n",
                                        Warning(ERROR_SHARING_VIOLATION)}));
    EXPECT_EQ(LineChanges(peer), changes);
    ::close(holder);
    EXPECT_EQ(ReadFile(path), Pattern(100, 1));
    EXPECT_EQ(NamesIn(m_dir.Path()), std::vector<std::string>{"busy.bin"});
}

// A device is everybody's: another program's lock on its node says nothing about what is
// written to it, so a receive into it neither takes nor heeds one.
TEST_F(FileTransferTest, TheLastLengthCountsTheBytesReceivedEvenIntoADevice) {
    const int other = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().SendBytes(Stream("x", Pattern(4097)));
    auto transfer = SetUpWith(peer);
    transfer->ReceiveFile("/dev/null");
    EXPECT_EQ(transfer->GetLastLength(), 4097u);
    EXPECT_TRUE(std::filesystem::exists("/dev/null"));
    ::close(other);
}

// Only a regular file is sent: a device that never ends or a FIFO nobody writes to is
// refused at once, before anything goes out on the line.
TEST_F(FileTransferTest, ASourceThatIsNotARegularFileIsRefusedAtOnce) {
    const std::string fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), std::string("/dev/urandom"), fifo}) {
        SCOPED_TRACE(path);
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().ReceiveBytes(10000);
        auto transfer = SetUpWith(peer);
        const std::size_t changes = LineChanges(peer);
        const std::uint64_t before = NowMicroseconds();
        EXPECT_EQ(ThrownCode([&] { transfer->SendFile(path); }), DWORD{ERROR_NOT_SUPPORTED});
        EXPECT_EQ(NowMicroseconds(), before);
        EXPECT_EQ(m_trace.Lines(), (std::vector<std::string>{
                                       "The file to send is not a regular file, " + path + "\n",
                                       Warning(ERROR_NOT_SUPPORTED)}));
        EXPECT_EQ(LineChanges(peer), changes);
        transfer.reset();
        m_hardware.Attach(nullptr);
    }
}

// A receiver that stops taking bytes after `taken` bytes of a 5000-byte file.
struct SendFailure {
    std::size_t taken;
    const char* line;
};
const SendFailure kSendFailures[] = {
    {0, "Failed to send the filename\n"},
    {259, "Failed to send the filename\n"},
    {263, "Failed to send the file length\n"},
    {264 + 4096 + 10, "Failed to send the file contents\n"},
};

TEST_F(FileTransferTest, ASendThatTimesOutThrowsTimeoutAndKeepsTheSourceFile) {
    const std::string path = m_dir / "source.bin";
    const Bytes contents = Pattern(5000);
    WriteFile(path, contents);
    for (const SendFailure& c : kSendFailures) {
        SCOPED_TRACE(c.line + std::to_string(c.taken));
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().ReceiveBytes(c.taken);
        auto transfer = SetUpWith(peer);
        EXPECT_EQ(ThrownCode([&] { transfer->SendFile(path); }), DWORD{ERROR_TIMEOUT});
        EXPECT_EQ(m_trace.Lines(), (std::vector<std::string>{c.line, Warning(ERROR_TIMEOUT)}));
        const Bytes stream = Stream("source.bin", contents);
        EXPECT_EQ(peer.ReceivedBytes(),
                  Bytes(stream.begin(), stream.begin() + static_cast<long>(c.taken)));
        EXPECT_EQ(ReadFile(path), contents);
        transfer.reset();
        m_hardware.Attach(nullptr);
    }
}

TEST_F(FileTransferTest, ASourceThatDoesNotOpenThrowsTheSystemsReasonBeforeAnythingIsSent) {
    std::filesystem::create_directory(m_dir.Path() / "folder");
    struct Case {
        std::string path;
        DWORD code;
    };
    const Case cases[] = {{m_dir / "missing.bin", ERROR_FILE_NOT_FOUND},
                          {m_dir / "missing/deeper.bin", ERROR_FILE_NOT_FOUND},
                          {m_dir / "folder", ERROR_ACCESS_DENIED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().ReceiveBytes(10000);
        auto transfer = SetUpWith(peer);
        const std::size_t changes = LineChanges(peer);
        EXPECT_EQ(ThrownCode([&] { transfer->SendFile(c.path); }), c.code);
        EXPECT_EQ(m_trace.Lines(),
                  (std::vector<std::string>{"Could not open the file to send, " + c.path + "\n",
                                            Warning(c.code)}));
        EXPECT_EQ(LineChanges(peer), changes);
        transfer.reset();
        m_hardware.Attach(nullptr);
    }
}

TEST_F(FileTransferTest, AReadErrorAfterTheHeaderIsReportedAsAFileErrorWithItsCode) {
    // The kernel's view of our own memory opens and has no length, but reading it from
    // offset 0 fails with an I/O error.
    const std::string path = "/proc/self/mem";
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().ReceiveBytes(264);
    auto transfer = SetUpWith(peer);
    EXPECT_EQ(ThrownCode([&] { transfer->SendFile(path); }), DWORD{ERROR_IO_DEVICE});
    EXPECT_EQ(m_trace.Lines(),
              (std::vector<std::string>{"An error occurred reading from the file to send\n",
                                        Warning(ERROR_IO_DEVICE)}));
    EXPECT_EQ(peer.ReceivedBytes(), Stream("mem", {}));
}

TEST_F(FileTransferTest, AFileTooLongForTheLengthFieldIsRefusedBeforeAnythingIsSent) {
    const std::string path = m_dir / "huge.bin";
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    const bool sparse = ::ftruncate(fd, (off_t{1} << 32) + 1) == 0; // no blocks written
    ::close(fd);
    if (!sparse)
        GTEST_SKIP() << "the temporary directory does not take a 4 GiB sparse file";

    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().ReceiveBytes(264);
    auto transfer = SetUpWith(peer);
    const DWORD code = platform::Win32ErrorFromErrno(EFBIG);
    EXPECT_EQ(ThrownCode([&] { transfer->SendFile(path); }), code);
    EXPECT_EQ(m_trace.Lines(),
              (std::vector<std::string>{
                  "The file to send is too long for the transfer, " + path + "\n", Warning(code)}));
    EXPECT_EQ(LineChanges(peer), 0u);
}

TEST_F(FileTransferTest, ADestinationThatCannotBeCreatedThrowsTheSystemsReasonBeforeReceiving) {
    std::filesystem::create_directory(m_dir.Path() / "folder");
    struct Case {
        std::string path;
        DWORD code;
    };
    const Case cases[] = {{m_dir / "missing/file.bin", ERROR_FILE_NOT_FOUND},
                          {m_dir / "folder", ERROR_ACCESS_DENIED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().SendBytes(Stream("x", Pattern(10)));
        auto transfer = SetUpWith(peer);
        const std::size_t changes = LineChanges(peer);
        EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(c.path); }), c.code);
        EXPECT_EQ(m_trace.Lines(), (std::vector<std::string>{
                                       "Could not open the file to receive into, " + c.path + "\n",
                                       Warning(c.code)}));
        EXPECT_EQ(LineChanges(peer), changes);
        EXPECT_TRUE(std::filesystem::is_directory(m_dir.Path() / "folder"));
        transfer.reset();
        m_hardware.Attach(nullptr);
    }
}

// An empty name and a FIFO that no program reads are refused before a byte is read, each
// with a code that says which: no path at all, and a pipe without its other end. Nothing is
// created for them, not even a temporary file.
TEST_F(FileTransferTest, AnEmptyNameOrAFifoNobodyReadsIsRefusedBeforeReceiving) {
    const std::string fifo = m_dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        DWORD code;
    };
    const Case cases[] = {{"", ERROR_PATH_NOT_FOUND}, {fifo, ERROR_PIPE_NOT_CONNECTED}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        sim::ScriptedPeer peer(0x00);
        peer.AnswerSetUp().SendBytes(Stream("x", Pattern(10)));
        auto transfer = SetUpWith(peer);
        const std::size_t changes = LineChanges(peer);
        EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(c.path); }), c.code);
        EXPECT_EQ(m_trace.Lines(), (std::vector<std::string>{
                                       "Could not open the file to receive into, " + c.path + "\n",
                                       Warning(c.code)}));
        EXPECT_EQ(LineChanges(peer), changes);
        std::vector<std::string> entries;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"pipe"});
        transfer.reset();
        m_hardware.Attach(nullptr);
    }
}

TEST_F(FileTransferTest, AWriteErrorIsReportedWithItsCodeAndKeepsWhatWasWritten) {
    // Every write to the full device fails with "no space left".
    const std::string path = "/dev/full";
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().SendBytes(Stream("x", Pattern(10)));
    auto transfer = SetUpWith(peer);
    EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(path); }), DWORD{ERROR_DISK_FULL});
    EXPECT_EQ(m_trace.Lines(), (std::vector<std::string>{
                                   "An error occurred writing the file which was being received\n",
                                   Warning(ERROR_DISK_FULL)}));
    EXPECT_TRUE(peer.Finished()); // the whole file came in before the write failed
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(FileTransferTest, AFailedReceiveNeverDeletesADeviceNamedAsTheDestination) {
    const std::string path = m_dir / "null";
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot create a device node here: " << std::strerror(errno);
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0)
        GTEST_SKIP() << "device nodes do not open on this file system";
    ::close(fd);

    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().SendBytes(Bytes(100, 0));
    auto transfer = SetUpWith(peer);
    EXPECT_EQ(ThrownCode([&] { transfer->ReceiveFile(path); }), DWORD{ERROR_TIMEOUT});
    EXPECT_TRUE(m_trace.Contains("Failed to receive the filename\n"));
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

class EcpFileTransferTest : public NibblePortFixture {
protected:
    EcpFileTransferTest() : NibblePortFixture(sim::PortKind::Ecp) {}
};

// The handshake needs the plain registers: set-up switches an ECP port to its standard
// mode, keeps the rest of the ECR, and does not switch it back.
TEST_F(EcpFileTransferTest, SetUpSwitchesTheEcpPortToStandardModeForGood) {
    ASSERT_EQ(m_port->GetSettings().m_Type, CParallelPortSettings::ParallelTypeECP);
    ASSERT_EQ(m_port->GetSettings().m_ECPMode, CParallelPortSettings::ECPModePS2); // ECR 0x35
    sim::ScriptedPeer peer(0x00);
    peer.AnswerSetUp().ReceiveBytes(3);
    Plug(peer);
    {
        TransferProbe transfer(&*m_port);
        EXPECT_EQ(m_hardware.Ecr(), 0x15);
        EXPECT_EQ(m_port->GetSettings().m_ECPMode, CParallelPortSettings::ECPModeSPP);
        const std::uint8_t bytes[3] = {0xA5, 0x08, 0xFF};
        EXPECT_TRUE(m_port->WriteUsingNibbleMode(bytes, 3));
        EXPECT_EQ(peer.ReceivedBytes(), (Bytes{0xA5, 0x08, 0xFF}));
    }
    EXPECT_EQ(m_hardware.Ecr(), 0x15);
    EXPECT_TRUE(m_port->IsOpen()); // the transfer never closes its port
}

} // namespace
