// Every fault the simulated chip and port can show, against every device operation and Auto,
// each run through the window's buttons as the user runs it. One table says, per fault and
// operation, which boxes appear, the caption left standing, and what the chip then holds;
// every case also checks that no "Ok" caption follows a failure, that a box about the chip
// is shown while the chip is still held in reset, that the chip is released after every
// run that reached it, and (after Program and Auto) what a Verify then reports.
//
// The scene: the image holds bytes 0 to 63; the chip comes with an old program in bytes 64
// to 127 (so a blank check stops early, and programming 0 to 63 meets erased cells) and is
// unlocked unless the fault says otherwise.
#include "tests/app/DeviceOpsFixture.h"

#include "platform/ErrorCodes.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr DWORD kLast = 63;           // last image byte
constexpr std::size_t kOldFirst = 64; // the old program on the chip
constexpr std::size_t kOldEnd = 128;
constexpr std::size_t kStuckByte = 5; // a cell whose bit 0 no longer programs
constexpr std::uint8_t kStuckMask = 0x01;
constexpr std::size_t kUnerasableByte = 1; // the high byte of word 0, which Erase reads back

enum class Op { Erase, Blank, Program, Verify, Lock1, Lock2, Auto };
constexpr std::array<Op, 7> kOps = {Op::Erase, Op::Blank, Op::Program, Op::Verify,
                                    Op::Lock1, Op::Lock2, Op::Auto};
const char* OpName(Op op) {
    constexpr std::array<const char*, 7> kNames = {"Erase", "Blank", "Program", "Verify",
                                                   "Lock1", "Lock2", "Auto"};
    return kNames[static_cast<std::size_t>(op)];
}

// What the chip's flash holds after the operation, from the old contents or from an erase.
enum class Flash {
    Old,             // as it came
    Erased,          // all 0xFF
    ImageOnOld,      // bytes 0 to 63 programmed over the old contents
    ImageOnErased,   // bytes 0 to 63 programmed over an erased chip
    StuckImageOnOld, // the same, with the stuck bit left at 1
    StuckImageOnErased,
};
enum class Lock { Old, Unlocked, Mode2, Mode3, Lb2Only };
// What a Verify run after the operation reports.
enum class Then { Nothing, VerifyOk, VerifyError, NoDevice, PortError };

struct Outcome {
    std::vector<std::string> boxes; // each box's text begins with its entry, in order
    const char* caption;            // the caption left standing
    Flash flash;
    Lock lock;
    Then then = Then::Nothing;
    DWORD programmedThrough = kLast; // Program stops after the byte that did not read back
};

// Boxes of the program itself (MB_OK) and the port exception's box (stop icon).
const std::string kNoDevice = "No device answers.";
const std::string kNoPort = "No port is open yet.";
const std::string kNotBlank = "Not Blank";
const std::string kVerifyError = "Verify Error";
const std::string kEraseIncomplete = "Erase did not complete: the chip still holds data.";
const std::string kProgramError = "Program Error at address 0x";
const std::string kLockBitsRefused = "The lock bits did not take: the chip reads 0x";
const std::string kAbsentText = platform::SystemErrorText(ERROR_FILE_NOT_FOUND).value_or("?");
const std::string kHeldText = platform::SystemErrorText(ERROR_BUSY).value_or("?");
constexpr const char* kBefore = "Before"; // the caption an operation starts from

struct FaultRow {
    const char* name;
    std::function<void(class FaultMatrixTest&)> apply; // before the window starts
    Lock lockAtStart;
    std::string portError; // the box at start and of every flash operation, if any
    std::array<Outcome, 7> outcomes;
    std::uint8_t unerasableMask = 0; // bits of kUnerasableByte that every erase leaves at 0
};

class FaultMatrixTest : public DeviceOpsFixture,
                        public ::testing::WithParamInterface<std::tuple<FaultRow, Op>> {
public:
    void ChooseLpt2() {
        m_config.WriteProfile("[S8535]\r\nLPT PORT=2\r\nDELAY BIT=1\r\nDELAY BYTE=1\r\n");
    }
    sim::ProgrammingAdapter& Adapter() { return m_adapter; }
    sim::SimulatedPc& Pc() { return m_pc; }
};

// A healthy chip, and every fault that leaves it healthy once the link has found its step.
const std::array<Outcome, 7> kHealthy = {{
    {{}, "Erase Ok", Flash::Erased, Lock::Unlocked},
    {{kNotBlank}, "Blank Check 0%", Flash::Old, Lock::Old},
    {{}, "Program Flash Ok", Flash::ImageOnOld, Lock::Old, Then::VerifyOk},
    {{kVerifyError}, "Verfy Flash", Flash::Old, Lock::Old},
    {{}, "Lock 1 Bit Ok", Flash::Old, Lock::Mode2},
    {{}, "Lock 2 Bit Ok", Flash::Old, Lock::Mode3},
    {{}, "Verfify Ok", Flash::ImageOnErased, Lock::Unlocked, Then::VerifyOk},
}};

// No answer to Programming Enable: every run ends with one box, nothing is written.
std::array<Outcome, 7> NoAnswer() {
    return {{
        {{kNoDevice}, "Erase", Flash::Old, Lock::Old},
        {{kNoDevice}, "Blank Check", Flash::Old, Lock::Old},
        {{kNoDevice}, kBefore, Flash::Old, Lock::Old, Then::NoDevice},
        {{kNoDevice}, "Verfy Flash", Flash::Old, Lock::Old},
        {{kNoDevice}, "Lock 1 Bit", Flash::Old, Lock::Old},
        {{kNoDevice}, "Lock 2 Bit", Flash::Old, Lock::Old},
        {{kNoDevice}, "Erase", Flash::Old, Lock::Old, Then::NoDevice},
    }};
}

// The port cannot be opened: flash operations end in the port's box before touching a line,
// the lock operations find no port open.
std::array<Outcome, 7> NoPort(const std::string& text) {
    return {{
        {{text}, "Erase", Flash::Old, Lock::Old},
        {{text}, "Blank Check", Flash::Old, Lock::Old},
        {{text}, kBefore, Flash::Old, Lock::Old, Then::PortError},
        {{text}, "Verfy Flash", Flash::Old, Lock::Old},
        {{kNoPort}, kBefore, Flash::Old, Lock::Old},
        {{kNoPort}, kBefore, Flash::Old, Lock::Old},
        {{text}, "Erase", Flash::Old, Lock::Old, Then::PortError},
    }};
}

// Locked chips: programming is refused, which Program sees on the first byte it reads back;
// mode 3 also hides the contents. Erase unlocks, so Auto gets through.
std::array<Outcome, 7> Locked(Lock mode) {
    const bool readable = mode == Lock::Mode2;
    return {{
        {{}, "Erase Ok", Flash::Erased, Lock::Unlocked},
        {{kNotBlank}, readable ? "Blank Check 0%" : "Blank Check", Flash::Old, Lock::Old},
        {{kProgramError}, "Program Flash", Flash::Old, Lock::Old, Then::VerifyError},
        {{kVerifyError}, "Verfy Flash", Flash::Old, Lock::Old},
        {{}, "Lock 1 Bit Ok", Flash::Old, Lock::Old},
        {{}, "Lock 2 Bit Ok", Flash::Old, Lock::Mode3},
        {{}, "Verfify Ok", Flash::ImageOnErased, Lock::Unlocked, Then::VerifyOk},
    }};
}

const FaultRow kFaults[] = {
    {"Healthy", [](FaultMatrixTest&) {}, Lock::Unlocked, "", kHealthy},
    {"NoChip", [](FaultMatrixTest& t) { t.Adapter().SetChipPresent(false); }, Lock::Unlocked, "",
     NoAnswer()},
    {"MisoStuckLow",
     [](FaultMatrixTest& t) {
         t.Adapter().SetMisoFault(sim::ProgrammingAdapter::MisoFault::StuckLow);
     },
     Lock::Unlocked, "", NoAnswer()},
    {"LostSyncFor1Enable", [](FaultMatrixTest& t) { t.Adapter().Chip().SetOutOfSyncEnables(1); },
     Lock::Unlocked, "", kHealthy},
    {"LostSyncFor7Enables", [](FaultMatrixTest& t) { t.Adapter().Chip().SetOutOfSyncEnables(7); },
     Lock::Unlocked, "", kHealthy},
    {"LostSyncFor40Enables", [](FaultMatrixTest& t) { t.Adapter().Chip().SetOutOfSyncEnables(40); },
     Lock::Unlocked, "", NoAnswer()},
    {"BitsThatWillNotProgram",
     [](FaultMatrixTest& t) { t.Adapter().Chip().Memory().SetStuckBits(kStuckByte, kStuckMask); },
     Lock::Unlocked,
     "",
     // Program stops at the stuck byte: the caption of byte 4 stands (4 / 0.63 = 6.3 %).
     {{
         kHealthy[0],
         kHealthy[1],
         {{kProgramError},
          "Program Flash 6%",
          Flash::StuckImageOnOld,
          Lock::Old,
          Then::VerifyError,
          kStuckByte},
         kHealthy[3],
         kHealthy[4],
         kHealthy[5],
         {{kProgramError},
          "Program Flash 6%",
          Flash::StuckImageOnErased,
          Lock::Unlocked,
          Then::VerifyError,
          kStuckByte},
     }}},
    {"WritesSlowerThanTheByteDelay",
     [](FaultMatrixTest& t) {
         sim::ChipTimings timings;
         timings.flashWrite = 10'000; // 10 ms, while the byte delay 1 waits 4 ms per byte
         t.Adapter().Chip().Memory().SetTimings(timings);
     },
     Lock::Unlocked,
     "",
     // The first byte still reads 0xFF, the value of a write in progress, when it is read
     // back; the write itself completes, so the chip holds byte 0 and nothing after it.
     {{
         kHealthy[0],
         kHealthy[1],
         {{kProgramError}, "Program Flash", Flash::ImageOnOld, Lock::Old, Then::VerifyError, 0},
         kHealthy[3],
         kHealthy[4],
         kHealthy[5],
         {{kProgramError},
          "Program Flash",
          Flash::ImageOnErased,
          Lock::Unlocked,
          Then::VerifyError,
          0},
     }}},
    // Word 0 keeps a programmed bit through every erase. The erase here is over within its
    // 10 ms wait: a cell read while the erase still runs gives 0xFF, which would hide it.
    // The old contents lie beyond word 0, so the other operations meet a healthy chip.
    {"CellsThatNoLongerErase",
     [](FaultMatrixTest& t) {
         t.Adapter().Chip().Memory().SetUnerasableBits(kUnerasableByte, 0x10);
         sim::ChipTimings timings;
         timings.erase = 9'000;
         t.Adapter().Chip().Memory().SetTimings(timings);
     },
     Lock::Unlocked,
     "",
     {{
         {{kEraseIncomplete}, "Erase", Flash::Erased, Lock::Unlocked},
         kHealthy[1],
         kHealthy[2],
         kHealthy[3],
         kHealthy[4],
         kHealthy[5],
         {{kEraseIncomplete}, "Erase", Flash::Erased, Lock::Unlocked},
     }},
     0x10},
    // LB1 no longer programs: both settings ask for it, so both say so; nothing else changes.
    {"LockBit1ThatWillNotProgram",
     [](FaultMatrixTest& t) {
         t.Adapter().Chip().Memory().SetLockBitsThatWillNotProgram(true, false);
     },
     Lock::Unlocked,
     "",
     {{
         kHealthy[0],
         kHealthy[1],
         kHealthy[2],
         kHealthy[3],
         {{kLockBitsRefused + "DF."}, "Lock 1 Bit", Flash::Old, Lock::Unlocked},
         // LB2 did take: the chip reads LB1 unprogrammed, LB2 programmed.
         {{kLockBitsRefused + "9F."}, "Lock 2 Bit", Flash::Old, Lock::Lb2Only},
         kHealthy[6],
     }}},
    {"LockMode2",
     [](FaultMatrixTest& t) {
         auto contents = t.Adapter().Chip().Contents();
         contents.lockBit1Programmed = true;
         t.Adapter().Chip().Memory().SetContents(contents);
     },
     Lock::Mode2, "", Locked(Lock::Mode2)},
    {"LockMode3",
     [](FaultMatrixTest& t) {
         auto contents = t.Adapter().Chip().Contents();
         contents.lockBit1Programmed = true;
         contents.lockBit2Programmed = true;
         t.Adapter().Chip().Memory().SetContents(contents);
     },
     Lock::Mode3, "", Locked(Lock::Mode3)},
    // LPT2 is chosen but only LPT1 exists.
    {"PortAbsent", [](FaultMatrixTest& t) { t.ChooseLpt2(); }, Lock::Unlocked, kAbsentText,
     NoPort(kAbsentText)},
    // LPT1, where the adapter is, belongs to another program; LPT2 is free.
    {"PortHeldByAnotherProgram",
     [](FaultMatrixTest& t) {
         t.Pc().SetLptDevice(1, sim::SimulatedPc::LptState::HeldElsewhere);
         t.Pc().SetLptDevice(2, sim::SimulatedPc::LptState::Present);
     },
     Lock::Unlocked, kHeldText, NoPort(kHeldText)},
};

// Short names in test listings instead of the bytes of the cases.
void PrintTo(const FaultRow& row, std::ostream* os) {
    *os << row.name;
}

void PrintTo(Op op, std::ostream* os) {
    *os << OpName(op);
}

BYTE OldByte(std::size_t b) {
    return static_cast<BYTE>(0x5A ^ (b * 13));
}

TEST_P(FaultMatrixTest, ShowsWhatTheFaultCausesAndNeverOkAfterAFailure) {
    const FaultRow& fault = std::get<0>(GetParam());
    const Op op = std::get<1>(GetParam());
    const Outcome& expected = fault.outcomes[static_cast<std::size_t>(op)];

    // The chip as it comes, then the fault, then the window.
    auto contents = Chip().Contents();
    for (std::size_t b = kOldFirst; b < kOldEnd; ++b)
        contents.flash[b] = OldByte(b);
    Chip().Memory().SetContents(contents);
    fault.apply(*this);
    const sim::ChipContents old = Chip().Contents();
    ASSERT_EQ(old.lockBit1Programmed, fault.lockAtStart != Lock::Unlocked);

    Dialog();
    if (fault.portError.empty()) {
        ASSERT_TRUE(Boxes().empty()) << Boxes().front();
    } else {
        ASSERT_EQ(Boxes(), std::vector<std::string>{fault.portError}) << "at start";
        ASSERT_EQ(m_boxes.Boxes()[0].type, MB_ICONSTOP);
    }
    LoadPattern(kLast);
    if (op == Op::Lock1)
        Click(1015);
    if (op == Op::Lock2)
        Click(1016);
    Dialog().m_Progress.SetWindowText(kBefore);
    m_boxes.Clear();
    m_captions.clear();
    std::vector<bool> heldInReset;
    m_boxes.OnShow([&](const auto& box) {
        m_captions.push_back("[box] " + box.text);
        heldInReset.push_back(!m_adapter.Reset());
    });
    Chip().ClearCounters();

    constexpr std::array<int, 7> kButtons = {1000, 1001, 1002, 1003, 1014, 1014, 1007};
    Click(kButtons[static_cast<std::size_t>(op)]);

    // The boxes, each of the kind its text belongs to: the port's exception with a stop icon,
    // what the chip was found to hold with an exclamation icon, the others with none. A box
    // about the chip comes while the chip is still held in reset (the port's boxes and the
    // one about no open port come before any programming run).
    const auto& boxes = m_boxes.Boxes();
    ASSERT_EQ(boxes.size(), expected.boxes.size()) << ::testing::PrintToString(Boxes());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const std::string& entry = expected.boxes[i];
        EXPECT_EQ(boxes[i].text.rfind(entry, 0), 0u) << boxes[i].text;
        const bool portBox = !fault.portError.empty() && entry == fault.portError;
        const bool found = entry == kEraseIncomplete || entry.rfind(kProgramError, 0) == 0 ||
                           entry.rfind(kLockBitsRefused, 0) == 0;
        EXPECT_EQ(boxes[i].type, portBox ? MB_ICONSTOP
                                 : found ? MB_ICONEXCLAMATION
                                         : MB_OK)
            << boxes[i].text;
        if (!portBox && entry != kNoPort) {
            EXPECT_TRUE(heldInReset[i]) << boxes[i].text;
        }
    }
    if (expected.caption != nullptr) {
        EXPECT_EQ(Caption(), expected.caption);
    }
    bool failed = false;
    for (const std::string& entry : Captions()) {
        if (entry.rfind("[box] ", 0) == 0) {
            failed = true;
        } else if (failed) {
            EXPECT_EQ(entry.find("Ok"), std::string::npos) << "after a failure: " << entry;
        }
    }

    // The lines: untouched when the port did not open, the chip released otherwise.
    if (!fault.portError.empty() || expected.boxes == std::vector<std::string>{kNoPort}) {
        EXPECT_EQ(Chip().Counters().framesReceived, 0u);
    } else {
        EXPECT_TRUE(m_adapter.Reset()) << "the chip was left in reset";
        EXPECT_FALSE(Chip().InProgrammingMode());
    }

    // What the chip holds now.
    const sim::ChipContents now = Chip().Contents();
    const bool fromErased = expected.flash == Flash::Erased ||
                            expected.flash == Flash::ImageOnErased ||
                            expected.flash == Flash::StuckImageOnErased;
    std::array<std::uint8_t, sim::kFlashBytes> base = old.flash;
    if (fromErased) {
        base.fill(0xFF);
        base[kUnerasableByte] &= static_cast<std::uint8_t>(~fault.unerasableMask);
    }
    std::array<std::uint8_t, sim::kFlashBytes> want = base;
    const bool programmed = expected.flash != Flash::Old && expected.flash != Flash::Erased;
    if (programmed)
        for (DWORD b = 0; b <= expected.programmedThrough; ++b)
            want[b] = base[b] & Dialog().m_FlashImage[b];
    if (expected.flash == Flash::StuckImageOnOld || expected.flash == Flash::StuckImageOnErased)
        want[kStuckByte] |= kStuckMask;
    for (DWORD b = 0; b < sim::kFlashBytes; ++b)
        ASSERT_EQ(now.flash[b], want[b]) << "byte " << b;
    const Lock lock = expected.lock == Lock::Old ? fault.lockAtStart : expected.lock;
    EXPECT_EQ(now.lockBit1Programmed, lock == Lock::Mode2 || lock == Lock::Mode3);
    EXPECT_EQ(now.lockBit2Programmed, lock == Lock::Mode3 || lock == Lock::Lb2Only);

    // A Verify after Program and Auto reports what the chip really holds.
    if (expected.then == Then::Nothing)
        return;
    m_boxes.Clear();
    m_captions.clear();
    Click(1003);
    switch (expected.then) {
    case Then::VerifyOk:
        EXPECT_TRUE(Boxes().empty()) << Boxes().front();
        EXPECT_EQ(Caption(), "Verfify Ok");
        break;
    case Then::VerifyError:
        EXPECT_EQ(Boxes(), std::vector<std::string>{kVerifyError});
        EXPECT_NE(Caption(), "Verfify Ok");
        break;
    case Then::NoDevice:
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_EQ(Boxes()[0].rfind(kNoDevice, 0), 0u);
        break;
    case Then::PortError:
        EXPECT_EQ(Boxes(), std::vector<std::string>{fault.portError});
        break;
    case Then::Nothing:
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultMatrixTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults),
                                            ::testing::ValuesIn(kOps)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    OpName(std::get<1>(info.param));
                         });

} // namespace
