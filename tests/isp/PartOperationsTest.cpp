// The engine's operations on each part of the table, on the simulated chip of that part:
// the window's runs with the part's sizes and lock bits, and the fast timing's waits.
#include "isp/PartOperations.h"
#include "isp/ChipIdentity.h"
#include "isp/FastTiming.h"
#include "isp/Instructions.h"
#include "isp/MemoryPhases.h"
#include "isp/Part.h"
#include "isp/SerialLink.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include "sim/PartModel.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testing_support::EngineRig;

class PartOperationsTest : public testing_support::SimulatedMachineFixture {
protected:
    PartOperationsTest() : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {}
    ~PartOperationsTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }
    // A new rig on the simulated chip of the part, both told which part it is.
    EngineRig& On(const char* name) {
        m_adapter.Chip().SetPart(*sim::FindPartModel(name));
        m_adapter.Chip().Memory().SetContents(sim::ChipContents{});
        m_rig.emplace();
        m_rig->operations.SetPart(*isp::FindPart(name));
        return *m_rig;
    }

    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware;
    std::optional<EngineRig> m_rig;
};

// Auto writes the part's whole flash and checks it; Blank reads exactly the part's words;
// an image one byte larger than the flash is refused before any port is opened.
TEST_F(PartOperationsTest, AutoFillsEachPartsFlashAndNoMore) {
    for (const char* name : {"AT90S2313", "AT90S4433", "ATtiny15", "AT90S1200"}) {
        SCOPED_TRACE(name);
        EngineRig& rig = On(name);
        const DWORD bytes = isp::FindPart(name)->nFlashBytes;
        rig.LoadPattern(bytes - 1);
        rig.nDelayByte = 1;
        ASSERT_TRUE(rig.operations.Auto(rig.image, rig.nLastAddress));
        EXPECT_TRUE(rig.frontEnd.messages.empty());
        for (DWORD b = 0; b < bytes; ++b)
            ASSERT_EQ(m_adapter.Chip().Contents().flash[b], rig.image[b]) << b;
        EXPECT_EQ(rig.frontEnd.captions.back(), "Verfify Ok");
        // Blank of the part's flash: its words, its own percentages, up to 99 %.
        rig.frontEnd.captions.clear();
        EXPECT_TRUE(rig.operations.Erase());
        m_adapter.Chip().ClearCounters();
        EXPECT_TRUE(rig.operations.Blank());
        // Programming Enable (and on the part without its echo the signature) and a read of
        // every byte.
        const unsigned begin = isp::FindPart(name)->bEchoesEnable ? 1 : 4;
        EXPECT_EQ(m_adapter.Chip().Counters().instructions, begin + bytes);
        const auto& captions = rig.frontEnd.captions;
        EXPECT_EQ(captions[captions.size() - 2], "Blank Check 99%");

        rig.frontEnd.messages.clear();
        rig.frontEnd.calls.clear();
        EXPECT_FALSE(rig.operations.Program(rig.image, bytes));
        ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
        EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::ImageTooLarge);
        EXPECT_NE(rig.frontEnd.messages[0].text.find(std::to_string(bytes) + " bytes"),
                  std::string::npos)
            << rig.frontEnd.messages[0].text;
        for (const std::string& call : rig.frontEnd.calls)
            EXPECT_NE(call, "open");
    }
}

// Lock 2 Bit is checked on every part, by its lock bits or, where they cannot be read, by
// the signature lock mode 3 hides; Lock 1 Bit on such a part says what it could not check.
TEST_F(PartOperationsTest, LockBitsAreCheckedAsFarAsThePartShowsThem) {
    EngineRig& readable = On("AT90S4433");
    readable.operations.LockBit(isp::LockChoice::Lock1);
    EXPECT_TRUE(readable.frontEnd.messages.empty());
    EXPECT_TRUE(m_adapter.Chip().Contents().lockBit1Programmed);
    EXPECT_FALSE(m_adapter.Chip().Contents().lockBit2Programmed);
    EXPECT_EQ(readable.frontEnd.captions.back(), "Lock 1 Bit Ok");

    EngineRig& rig = On("AT90S8515");
    rig.operations.LockBit(isp::LockChoice::Lock1);
    EXPECT_EQ(rig.frontEnd.captions.back(), "Lock 1 Bit Ok");
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::LockBitsUnchecked);
    EXPECT_EQ(rig.frontEnd.messages[0].text,
              "The AT90S8515 cannot read its lock bits back: whether it now refuses programming "
              "could not be checked.");
    EXPECT_TRUE(m_adapter.Chip().Contents().lockBit1Programmed);

    rig.frontEnd.messages.clear();
    rig.operations.LockBit(isp::LockChoice::Lock2);
    EXPECT_TRUE(rig.frontEnd.messages.empty());
    EXPECT_EQ(rig.frontEnd.captions.back(), "Lock 2 Bit Ok");

    // A worn LB2 on the same part: its signature stays readable, and that shows.
    EngineRig& worn = On("AT90S8515");
    m_adapter.Chip().Memory().SetLockBitsThatWillNotProgram(false, true);
    worn.operations.LockBit(isp::LockChoice::Lock2);
    ASSERT_EQ(worn.frontEnd.messages.size(), 1u);
    EXPECT_EQ(worn.frontEnd.messages[0].kind, isp::MessageKind::LockBitsNotTaken);
    EXPECT_EQ(worn.frontEnd.captions.back(), "Lock 2 Bit");
}

// The AT90S1200 gives no echo: a run begins when its signature reads back, and a chip that
// is not there still gives no device.
TEST_F(PartOperationsTest, TheAt90s1200AnswersByItsSignature) {
    EngineRig& rig = On("AT90S1200");
    isp::ChipIdentity chip;
    ASSERT_TRUE(rig.operations.ReadIdentity(chip));
    EXPECT_TRUE(chip.IsPart());
    EXPECT_FALSE(chip.lockBitsRead);
    m_adapter.SetChipPresent(false);
    EXPECT_FALSE(rig.operations.ReadIdentity(chip));
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::NoDevice);
}

// The fast timing's bound follows the part (its longest datasheet wait and the margin), and
// a byte of the part's busy value gets all of it: 0x7F on an AT90S2313, not 0xFF.
TEST_F(PartOperationsTest, TheFastTimingWaitsOutThePartsBusyValue) {
    struct Case {
        const char* name;
        BYTE busy;
        BYTE polled;
        DWORD flashMs;
        DWORD eepromMs;
    };
    const Case cases[] = {
        {"AT90S2313", 0x7F, 0xFF, 11, 11},
        {"AT90S8535", 0xFF, 0x7F, 11, 11},
        {"ATtiny15", 0xFF, 0x7F, 7, 11}, // 4.1 ms and 8.2 ms, each with 2 ms more
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig& rig = On(c.name);
        rig.port.Open(1);
        isp::FastTiming fast(0, 1);
        fast.SetPart(*isp::FindPart(c.name));
        rig.link.SetTiming(fast);
        isp::TimingRun run(fast);
        ASSERT_TRUE(isp::EnterProgramming(rig.link, isp::FindPart(c.name)));
        m_clock->ClearSleeps();
        isp::WriteFlashByteAndWait(rig.link, 10, c.busy);
        EXPECT_EQ(m_clock->Sleeps(), std::vector<DWORD>{c.flashMs});
        EXPECT_EQ(fast.Statistics().nWaited, 1u);
        isp::WriteFlashByteAndWait(rig.link, 12, c.polled);
        EXPECT_EQ(fast.Statistics().nPolled, 1u);
        EXPECT_FALSE(fast.TakeFailure());
        EXPECT_EQ(m_adapter.Chip().Contents().flash[10], c.busy);
        EXPECT_EQ(m_adapter.Chip().Contents().flash[12], c.polled);
        m_clock->ClearSleeps();
        const BYTE eepromBusy = isp::FindPart(c.name)->nEepromBusyFirst;
        isp::WriteEepromByteAndWait(rig.link, 3, eepromBusy);
        EXPECT_EQ(m_clock->Sleeps(), std::vector<DWORD>{c.eepromMs});
        rig.link.EndProgram();
    }
}

// The phases a command-line run is made of, on an AT90S2313 with the fast timing: each
// shows its caption, its range and a step a byte and ends with its Ok caption; the EEPROM
// is written only where it differs; a failed check is one message with its byte, and the
// phase stops there.
TEST_F(PartOperationsTest, PhasesShowTheirStepsAndStopAtTheFirstFailedCheck) {
    EngineRig& rig = On("AT90S2313");
    rig.port.Open(1);
    const isp::Part& part = *isp::FindPart("AT90S2313");
    isp::FastTiming fast(0, 1);
    fast.SetPart(part);
    rig.link.SetTiming(fast);
    isp::TimingRun run(fast);
    ASSERT_TRUE(isp::EnterProgramming(rig.link, &part));
    isp::MemoryPhases phases(rig.link, part, rig.frontEnd, rig.frontEnd);

    const std::vector<isp::ByteValue> flash = {{0, 0x12}, {1, 0x7F}, {2047, 0x34}};
    rig.frontEnd.calls.clear();
    EXPECT_TRUE(phases.Erase());
    EXPECT_TRUE(phases.WriteFlash(flash));
    EXPECT_EQ(
        rig.frontEnd.calls,
        (std::vector<std::string>{"caption Erasing", "range 0 1", "step 1", "pos 0", "stepit",
                                  "caption Erasing Ok", "caption Writing", "range 0 3", "step 1",
                                  "pos 0", "stepit", "stepit", "stepit", "caption Writing Ok"}));
    EXPECT_TRUE(phases.Verify(isp::Memory::Flash, flash));
    std::vector<BYTE> read;
    EXPECT_TRUE(phases.Read(isp::Memory::Flash, read));
    ASSERT_EQ(read.size(), 2048u);
    EXPECT_EQ(read[1], 0x7F);
    EXPECT_EQ(read[2047], 0x34);

    const std::vector<isp::ByteValue> eeprom = {{5, 0x55}, {6, 0xFF}, {127, 0x66}};
    std::size_t unchanged = 0;
    EXPECT_TRUE(phases.UpdateEeprom(eeprom, unchanged));
    EXPECT_EQ(unchanged, 1u) << "the erased byte 6 already holds 0xFF";
    EXPECT_EQ(m_adapter.Chip().Contents().eeprom[127], 0x66);
    unchanged = 0;
    EXPECT_TRUE(phases.UpdateEeprom(eeprom, unchanged));
    EXPECT_EQ(unchanged, 3u);
    EXPECT_TRUE(rig.frontEnd.messages.empty());

    EXPECT_FALSE(phases.BlankCheck());
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::NotBlank);
    EXPECT_EQ(rig.frontEnd.messages[0].nActual, 0x12);
    rig.frontEnd.messages.clear();
    EXPECT_FALSE(phases.Verify(isp::Memory::Eeprom, std::vector<isp::ByteValue>{{5, 0x54}}));
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::VerifyError);
    EXPECT_TRUE(rig.frontEnd.messages[0].bEeprom);
    EXPECT_EQ(rig.frontEnd.messages[0].nActual, 0x55);
    // A write over a programmed byte leaves the AND of the two: that is what it says.
    rig.frontEnd.messages.clear();
    EXPECT_FALSE(phases.WriteFlash(std::vector<isp::ByteValue>{{0, 0x21}}));
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::ProgramError);
    EXPECT_EQ(rig.frontEnd.messages[0].nActual, 0x12 & 0x21);
    EXPECT_FALSE(rig.frontEnd.messages[0].bEeprom);
    rig.link.EndProgram();
}

// What the attempts of the entry into programming mode saw, as a diagnosis of the set-up
// reads it: the attempt that was answered, a part answering by its signature, and MISO's
// levels when no chip answers in the 32 attempts.
TEST_F(PartOperationsTest, TheEntryIntoProgrammingModeTellsWhatItsAttemptsSaw) {
    using Fault = sim::ProgrammingAdapter::MisoFault;
    struct Case {
        const char* what;
        const char* part;
        bool present;
        Fault fault;
        bool answered;
        bool withoutEcho;
        int attempts;
        bool seenHigh;
        bool seenLow;
    };
    const Case cases[] = {
        {"in step", "AT90S8535", true, Fault::None, true, false, 1, true, true},
        {"no echo", "AT90S1200", true, Fault::None, true, true, 1, true, false},
        {"empty socket", "AT90S8535", false, Fault::None, false, false, 32, true, false},
        {"MISO stuck low", "AT90S8535", true, Fault::StuckLow, false, false, 32, false, true},
        {"MISO stuck high", "AT90S8535", true, Fault::StuckHigh, false, false, 32, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig& rig = On(c.part);
        m_adapter.SetChipPresent(c.present);
        m_adapter.SetMisoFault(c.fault);
        rig.port.Open(1);
        isp::TimingRun run(rig.timing);
        isp::EnableAttempts seen;
        EXPECT_EQ(isp::EnterProgramming(rig.link, nullptr, 0, &seen) != FALSE, c.answered);
        EXPECT_EQ(seen.bWithoutEcho, c.withoutEcho);
        EXPECT_EQ(seen.nAttempts, c.attempts);
        EXPECT_EQ(seen.bSeenHigh, c.seenHigh);
        EXPECT_EQ(seen.bSeenLow, c.seenLow);
        rig.link.EndProgram();
        m_adapter.SetChipPresent(true);
        m_adapter.SetMisoFault(Fault::None);
    }

    // A chip out of step by one SCK pulse comes into step after more than one attempt,
    // and the count says so.
    EngineRig& rig = On("AT90S8535");
    rig.port.Open(1);
    isp::TimingRun run(rig.timing);
    rig.link.InitialReset();
    rig.link.Clock();
    isp::EnableAttempts seen;
    EXPECT_TRUE(rig.link.ProgramEnable({}, &seen));
    EXPECT_GT(seen.nAttempts, 1);
    EXPECT_FALSE(seen.bWithoutEcho);
    rig.link.EndProgram();
}

// The two fuse bytes of an ATmega16, each as the chip holds it, in one instruction each: the
// engine's read of them and the chip's identity agree.
TEST_F(PartOperationsTest, TheFuseBytesOfAPartWithTwoReadAsTheChipHoldsThem) {
    EngineRig& rig = On("ATmega16");
    sim::ChipContents contents;
    contents.fuseByte = 0xE4;
    contents.fuseHighByte = 0x89;
    m_adapter.Chip().Memory().SetContents(contents);
    rig.port.Open(1);
    isp::TimingRun run(rig.timing);
    const isp::Part& part = *isp::FindPart("ATmega16");
    ASSERT_TRUE(isp::EnterProgramming(rig.link, &part));
    m_adapter.Chip().ClearCounters();
    int before = 0;
    const isp::FuseBytes bytes = isp::ReadFuseBytes(rig.link, [&] { ++before; });
    EXPECT_EQ(bytes.low, 0xE4);
    EXPECT_EQ(bytes.high, 0x89);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(m_adapter.Chip().Counters().instructions, 2u);
    const isp::ChipIdentity chip = isp::ReadChipIdentity(rig.link, part);
    EXPECT_EQ(chip.fuses, 0xE4);
    EXPECT_EQ(chip.highFuses, 0x89);
    rig.link.EndProgram();
}

TEST(PartsTable, EveryRowIsWholeAndFoundByItsNamesAndSignature) {
    for (const isp::Part& part : isp::Parts()) {
        SCOPED_TRACE(part.name);
        // The simulated chip knows the same part with the same sizes and busy values.
        const sim::PartModel* model = sim::FindPartModel(part.name);
        EXPECT_EQ(isp::FindPart(part.name), &part);
        for (const char* id : part.ids) {
            if (id != nullptr) {
                EXPECT_EQ(isp::FindPart(id), &part) << id;
            }
        }
        EXPECT_EQ(isp::PartWithSignature(part.signature), &part);
        EXPECT_EQ(part.signature[0], 0x1E);
        EXPECT_EQ(part.nFlashBytes & (part.nFlashBytes - 1), 0u) << "a power of two";
        EXPECT_GT(part.nWaitColumns, 0u);
        EXPECT_GE(part.LongestChipEraseUs(), part.waits[part.nWaitColumns - 1].nChipEraseUs);
        // The AT90S parts and the ATtinys are written a byte at a time and want the RESET
        // pulse after Chip Erase; the ATmegas a page at a time, without the pulse.
        const bool atmega = std::string(part.name).rfind("ATmega", 0) == 0;
        EXPECT_EQ(part.bEraseNeedsResetPulse, !atmega);
        EXPECT_EQ(part.nPageBytes != 0, atmega) << "byte or page mode";
        EXPECT_EQ(model == nullptr ? 0 : model->pageBytes, part.nPageBytes);
        EXPECT_NE(part.source, nullptr);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->flashBytes, part.nFlashBytes);
        EXPECT_EQ(model->eepromBytes, part.nEepromBytes);
        EXPECT_EQ(model->flashBusy, part.nFlashBusy);
        EXPECT_EQ(model->echoes, part.bEchoesEnable);
    }
    EXPECT_EQ(isp::Parts().size(), 18u);
    EXPECT_EQ(&isp::DefaultPart(), isp::FindPart("at90s8535"));
    EXPECT_EQ(isp::FindPart("AT90S9999"), nullptr);
    EXPECT_EQ(isp::PartWithSignature({0x1E, 0x93, 0x99}), nullptr);
}

} // namespace
