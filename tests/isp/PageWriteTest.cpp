// The page-mode parts through the engine, on the simulated chip of each: the window's
// Program a page at a time with its captions counting bytes, pages of 0xFF left out, the
// fast timing polling a byte of each page, and the rows' figures.
#include "isp/ChipIdentity.h"
#include "isp/FastTiming.h"
#include "isp/Instructions.h"
#include "isp/Part.h"
#include "isp/PartOperations.h"
#include "tests/support/EngineRig.h"
#include "tests/support/SimulatedMachineFixture.h"
#include "tests/support/StandardScene.h"

#include "sim/PartModel.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using testing_support::EngineRig;

class PageWriteTest : public testing_support::SimulatedMachineFixture {
protected:
    PageWriteTest() : m_hardware(testing_support::InstallStandardScene(m_pc, m_adapter)) {}
    ~PageWriteTest() override {
        m_rig.reset();
        m_hardware.Attach(nullptr);
    }
    // A new chip of the part as it leaves the factory, and a rig told which part it is.
    EngineRig& On(const char* name) {
        const sim::PartModel& model = *sim::FindPartModel(name);
        m_adapter.Chip().SetPart(model);
        sim::ChipContents fresh;
        fresh.part = model.name;
        fresh.fuseByte = model.fusePowerUp;
        fresh.fuseHighByte = model.fuseHighPowerUp;
        m_adapter.Chip().Memory().SetContents(fresh);
        m_rig.emplace();
        m_rig->operations.SetPart(*isp::FindPart(name));
        return *m_rig;
    }

    sim::ProgrammingAdapter m_adapter;
    sim::ParallelPortHardware& m_hardware;
    std::optional<EngineRig> m_rig;
};

// The rows as the datasheets give them: signature, sizes, pages, waits, fuses.
TEST_F(PageWriteTest, RowsOfTheFiveParts) {
    struct Case {
        const char* id;
        std::array<BYTE, 3> signature;
        std::uint32_t flash, eeprom, page;
        BYTE highPowerUp;
        const char* highBit7;
    };
    const Case cases[] = {
        {"m8515", {0x1E, 0x93, 0x06}, 8192, 512, 64, 0xD9, "S8515C"},
        {"m8535", {0x1E, 0x93, 0x08}, 8192, 512, 64, 0xD9, "S8535C"},
        {"m8", {0x1E, 0x93, 0x07}, 8192, 512, 64, 0xD9, "RSTDISBL"},
        {"m16", {0x1E, 0x94, 0x03}, 16384, 512, 128, 0x99, "OCDEN"},
        {"m32", {0x1E, 0x95, 0x02}, 32768, 1024, 128, 0x99, "OCDEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const isp::Part* part = isp::FindPart(c.id);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(isp::PartWithSignature(c.signature), part);
        EXPECT_EQ(part->nFlashBytes, c.flash);
        EXPECT_EQ(part->nEepromBytes, c.eeprom);
        EXPECT_EQ(part->nPageBytes, c.page);
        EXPECT_EQ(part->LongestFlashWriteUs(), 4'500u);
        EXPECT_EQ(part->LongestEepromWriteUs(), 9'000u);
        EXPECT_EQ(part->LongestChipEraseUs(), 9'000u);
        EXPECT_FALSE(part->bEraseNeedsResetPulse);
        EXPECT_EQ(part->nFusePowerUp, 0xE1);
        EXPECT_EQ(part->nHighFusePowerUp, c.highPowerUp);
        ASSERT_EQ(part->HighFuses().size(), 8u);
        EXPECT_STREQ(part->HighFuses()[0].name, c.highBit7);
        const isp::FuseBit* spien = part->HighFuse("SPIEN");
        ASSERT_NE(spien, nullptr);
        EXPECT_EQ(spien->nMask, 0x20);
        EXPECT_FALSE(spien->bWritable);
        EXPECT_EQ(isp::ClockSourceText(*part, 0xE1), "the internal RC oscillator at 1 MHz");
        EXPECT_EQ(isp::ClockSourceOf(*part, 0xEF), isp::ClockSource::Crystal);
        EXPECT_EQ(isp::ClockSourceOf(*part, 0xE0), isp::ClockSource::ExternalClock);
    }
}

// Auto on an ATmega8: the image is written a page at a time (64 bytes), a page whose bytes
// are all 0xFF is not written, every byte is read back, and the captions and the bar count
// bytes as they do on the AT90S8535. No RESET pulse follows the erase.
TEST_F(PageWriteTest, WindowAutoWritesPagesAndSkipsErasedOnes) {
    EngineRig& rig = On("ATmega8");
    rig.LoadPattern(999);
    for (DWORD b = 128; b < 192; ++b) // the third page all 0xFF
        rig.image[b] = 0xFF;
    m_adapter.Chip().ClearCounters();
    const std::uint64_t changesBefore = m_adapter.Chip().Memory().Changes();
    ASSERT_TRUE(rig.operations.Auto(rig.image, rig.nLastAddress));
    EXPECT_TRUE(rig.frontEnd.messages.empty());
    for (DWORD b = 0; b < 1000; ++b)
        ASSERT_EQ(m_adapter.Chip().Contents().flash[b], rig.image[b]) << b;
    EXPECT_EQ(m_adapter.Chip().Contents().flash[1000], 0xFF) << "beyond the image: erased";
    // One erase and 15 of the 16 pages of bytes 0 to 1023 (the image ends at byte 999).
    EXPECT_EQ(m_adapter.Chip().Memory().Changes() - changesBefore, 1u + 15u);
    EXPECT_EQ(m_adapter.Chip().Counters().writesLost, 0u);
    EXPECT_EQ(m_adapter.Chip().Counters().ignoredAfterErase, 0u);
    // Erase, Blank, Program and Verify: four runs, no fifth for a RESET pulse.
    EXPECT_EQ(m_adapter.Chip().Counters().programmingEnables, 4u);
    // The captions of Program: one per byte, as a byte at a time.
    std::vector<std::string> program;
    for (const std::string& caption : rig.frontEnd.captions)
        if (caption.rfind("Program Flash ", 0) == 0 && caption != "Program Flash Ok")
            program.push_back(caption);
    ASSERT_EQ(program.size(), 1000u);
    EXPECT_EQ(program.front(), "Program Flash 0%");
    EXPECT_EQ(program.back(), "Program Flash 100%");
}

// A byte that does not read back after its page: the window's Program Error names it.
TEST_F(PageWriteTest, WindowProgramErrorNamesTheByteOfThePage) {
    EngineRig& rig = On("ATmega16");
    rig.LoadPattern(255);
    m_adapter.Chip().Memory().SetStuckBits(130, 0x01);
    rig.image[130] = 0x10;
    ASSERT_TRUE(rig.operations.Erase());
    EXPECT_FALSE(rig.operations.Program(rig.image, rig.nLastAddress));
    ASSERT_EQ(rig.frontEnd.messages.size(), 1u);
    EXPECT_EQ(rig.frontEnd.messages[0].kind, isp::MessageKind::ProgramError);
    EXPECT_EQ(rig.frontEnd.messages[0].nByte, 130u);
    EXPECT_EQ(rig.frontEnd.messages[0].nActual, 0x11);
}

// The fast timing polls a byte of the page that is not 0xFF: each page takes the chip's
// 4.5 ms, not the bound; the identity reads both fuse bytes and four calibration bytes.
TEST_F(PageWriteTest, FastTimingPollsEachPageAndIdentityReadsBothFuses) {
    On("ATmega32");
    isp::FastTiming timing(0, 1);
    timing.SetPart(*isp::FindPart("ATmega32"));
    isp::SerialLink link(m_rig->port, timing);
    m_rig->port.Open(1);
    isp::TimingRun run(timing);
    const isp::Part& part = *isp::FindPart("ATmega32");
    ASSERT_TRUE(isp::EnterProgramming(link, &part));
    ASSERT_TRUE(isp::EraseChip(link, part));
    std::vector<BYTE> page(part.nPageBytes, 0xFF);
    page[127] = 0x5A; // only the last byte holds anything
    isp::WriteFlashPageAndWait(link, 32768 - 128, page);
    EXPECT_FALSE(timing.TakeFailure());
    EXPECT_EQ(timing.Statistics().nPolled, 1u);
    // From the end of Write Program Memory Page to the read-back that found the byte: the
    // chip's own 4.5 ms and a read or two, far below the 6.5 ms bound.
    EXPECT_GE(timing.Statistics().nWaitMicroseconds, 4'500u);
    EXPECT_LT(timing.Statistics().nWaitMicroseconds, 5'200u);
    EXPECT_EQ(isp::ReadFlashByte(link, 32767), 0x5A);
    const isp::ChipIdentity chip = isp::ReadChipIdentity(link, part);
    EXPECT_EQ(chip.fuses, 0xE1);
    EXPECT_TRUE(chip.hasHighFuses);
    EXPECT_EQ(chip.highFuses, 0x99);
    EXPECT_EQ(chip.nCalibrations, 4u);
    EXPECT_EQ(chip.calibrations[3], sim::FindPartModel("ATmega32")->calibrations[3]);
    isp::WriteLockMode(link, part, 3);
    EXPECT_EQ(isp::ReadChipIdentity(link, part).lockMode, 3);
    link.EndProgram();
}

} // namespace
