// The simulated chip as the page-mode ATmegas: a programmer driving its pins through raw
// frames sees the page buffer, the page write's busy time, the two fuse bytes with their
// power-up values, SPIEN that the serial interface cannot change, the calibration bytes,
// EESAVE, and a chip that no longer answers once its fuses disable RESET or choose a clock
// the board lacks.
#include "ChipFixture.h"

#include "sim/PartModel.h"

#include <gtest/gtest.h>

namespace {

using testing_support::Frame;

class AtmegaModelTest : public testing_support::ChipFixture {
protected:
    void Become(const char* name) {
        const sim::PartModel* part = sim::FindPartModel(name);
        ASSERT_NE(part, nullptr) << name;
        Chip().SetPart(*part);
        sim::ChipContents fresh;
        fresh.part = part->name;
        fresh.fuseByte = part->fusePowerUp;
        fresh.fuseHighByte = part->fuseHighPowerUp;
        Chip().Memory().SetContents(fresh);
    }
    std::uint8_t Answer(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d = 0) {
        return m_host.Transfer(Frame{a, b, c, d})[3];
    }
    void LoadPage(unsigned word, bool high, std::uint8_t data) {
        m_host.Transfer(Frame{static_cast<std::uint8_t>(high ? 0x48 : 0x40),
                              static_cast<std::uint8_t>(word >> 8),
                              static_cast<std::uint8_t>(word & 0xFF), data});
    }
    void WritePage(unsigned word) {
        m_host.Transfer(Frame{0x4C, static_cast<std::uint8_t>(word >> 8),
                              static_cast<std::uint8_t>(word & 0xFF), 0x00});
    }
    // Leaves programming mode (the chip runs), then enters it again from a reset.
    void Again() {
        m_host.SetReset(true);
        m_host.ResetForProgramming();
    }
};

TEST_F(AtmegaModelTest, PartsHaveTheirSignaturesSizesAndPowerUpFuses) {
    struct Case {
        const char* name;
        std::uint8_t signature[3];
        std::size_t flash, eeprom, page;
        std::uint8_t low, high;
    };
    const Case cases[] = {
        {"ATmega8515", {0x1E, 0x93, 0x06}, 8192, 512, 64, 0xE1, 0xD9},
        {"atmega8535", {0x1E, 0x93, 0x08}, 8192, 512, 64, 0xE1, 0xD9},
        {"m8", {0x1E, 0x93, 0x07}, 8192, 512, 64, 0xE1, 0xD9},
        {"ATmega16", {0x1E, 0x94, 0x03}, 16384, 512, 128, 0xE1, 0x99},
        {"ATmega32", {0x1E, 0x95, 0x02}, 32768, 1024, 128, 0xE1, 0x99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Become(c.name);
        EnterProgramming();
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(m_host.ReadSignature(i), c.signature[i]);
        EXPECT_EQ(Answer(0x50, 0x00, 0x00), c.low);
        EXPECT_EQ(Answer(0x58, 0x08, 0x00), c.high);
        EXPECT_EQ(Answer(0x58, 0x00, 0x00), 0xFF) << "no lock bit programmed";
        EXPECT_EQ(Chip().Memory().FlashBytes(), c.flash);
        EXPECT_EQ(Chip().Memory().PageBytes(), c.page);
        // The last EEPROM byte: ten address bits on the ATmega32.
        m_host.WriteEeprom(static_cast<unsigned>(c.eeprom - 1), 0x5A);
        EXPECT_EQ(m_host.ReadEeprom(static_cast<unsigned>(c.eeprom - 1)), 0xFF) << "busy";
        Sleep(10);
        EXPECT_EQ(m_host.ReadEeprom(static_cast<unsigned>(c.eeprom - 1)), 0x5A);
        // Four calibration bytes, one for each frequency of the RC oscillator.
        for (std::uint8_t b = 0; b < 4; ++b)
            EXPECT_EQ(Answer(0x38, 0x00, b), Chip().Part().calibrations[b]);
        m_host.SetReset(true);
    }
}

// Loading changes nothing in the flash; the page write puts the whole buffer into the page
// that holds the address, keeps every byte of it reading 0xFF for t_WD_FLASH, and empties
// the buffer, so that a page written without loading stays as it was.
TEST_F(AtmegaModelTest, PageBufferAndPageWrite) {
    Become("ATmega16");
    EnterProgramming();
    const unsigned page = 64; // words
    for (unsigned w = 0; w < page; ++w) {
        LoadPage(w, false, static_cast<std::uint8_t>(w));
        LoadPage(w, true, static_cast<std::uint8_t>(0x80 | w));
    }
    EXPECT_EQ(Chip().Contents().flash[2 * page + 0], 0xFF);
    EXPECT_EQ(m_host.ReadFlash(page + 5, false), 0xFF);
    WritePage(page + 17); // any word of the page names it
    EXPECT_EQ(Chip().Contents().flash[2 * page + 2], 0x01) << "the cells hold it at once";
    EXPECT_EQ(m_host.ReadFlash(page + 1, false), 0xFF) << "busy";
    EXPECT_EQ(m_host.ReadFlash(2 * page - 1, true), 0xFF) << "busy to its last byte";
    EXPECT_EQ(m_host.ReadFlash(0, false), 0xFF) << "another page is not busy, only erased";
    Sleep(5);
    EXPECT_EQ(m_host.ReadFlash(page + 1, false), 0x01);
    EXPECT_EQ(m_host.ReadFlash(2 * page - 1, true), 0x80 | (page - 1));
    // Words 0 to 63 were loaded: nothing outside the page changed.
    EXPECT_EQ(Chip().Contents().flash[0], 0xFF);
    EXPECT_EQ(Chip().Contents().flash[4 * page], 0xFF);
    // The buffer is empty again: writing the next page without loading leaves it erased.
    WritePage(2 * page);
    Sleep(5);
    for (unsigned b = 4 * page; b < 6 * page; ++b)
        ASSERT_EQ(Chip().Contents().flash[b], 0xFF) << b;
    // A load during a page write is lost, as a write would be.
    LoadPage(0, false, 0x00);
    WritePage(0);
    LoadPage(1, false, 0x00);
    Sleep(5);
    WritePage(0);
    Sleep(5);
    EXPECT_EQ(m_host.ReadFlash(0, false), 0x00);
    EXPECT_EQ(m_host.ReadFlash(1, false), 0xFF);
    EXPECT_EQ(Chip().Counters().writesLost, 1u);
}

// No RESET pulse after the erase: the next instruction is taken once t_WD_ERASE is over.
// EESAVE programmed keeps the EEPROM; the lock byte goes in the fourth byte and erase
// clears it; SPIEN keeps its programmed bit whatever the high fuse write says.
TEST_F(AtmegaModelTest, EraseLockAndFuses) {
    Become("ATmega8");
    EnterProgramming();
    m_host.WriteEeprom(7, 0x42);
    Sleep(10);
    m_host.ChipErase();
    Sleep(9);
    EXPECT_EQ(m_host.ReadEeprom(7), 0xFF) << "erased without EESAVE";
    m_host.WriteEeprom(7, 0x42);
    Sleep(10);
    Answer(0xAC, 0xA8, 0x00, 0xD9 & ~0x08 & ~0x20); // EESAVE programmed, SPIEN "unprogrammed"
    Sleep(5);
    EXPECT_EQ(Answer(0x58, 0x08, 0x00), 0xD1) << "SPIEN stays programmed";
    m_host.ChipErase();
    Sleep(9);
    EXPECT_EQ(m_host.ReadEeprom(7), 0x42) << "EESAVE keeps the EEPROM";
    Answer(0xAC, 0xE0, 0x00, 0xFC); // LB1 and LB2
    Sleep(5);
    EXPECT_EQ(Answer(0x58, 0x00, 0x00), 0xFC);
    EXPECT_EQ(m_host.ReadSignature(0), 0x00) << "lock mode 3 hides the signature";
    m_host.ChipErase();
    Sleep(9);
    EXPECT_EQ(Answer(0x58, 0x00, 0x00), 0xFF);
    EXPECT_EQ(Chip().Counters().ignoredAfterErase, 0u);
}

// Fuses take effect when the chip next leaves programming mode: RSTDISBL makes RESET an
// I/O pin, and a clock source the board lacks leaves the chip without a clock. Either way
// Programming Enable is never echoed again; a board with that clock brings it back.
TEST_F(AtmegaModelTest, FusesThatLockTheSerialInterfaceOut) {
    Become("ATmega8");
    EnterProgramming();
    Answer(0xAC, 0xA8, 0x00, 0x59); // RSTDISBL programmed
    Sleep(5);
    EXPECT_EQ(Answer(0x58, 0x08, 0x00), 0x59) << "still answering until it leaves reset";
    Again();
    EXPECT_FALSE(m_host.Enable());
    EXPECT_FALSE(Chip().Listening());

    Become("ATmega16");
    EnterProgramming();
    Answer(0xAC, 0xA0, 0x00, 0xEF); // CKSEL 1111: a crystal
    Sleep(5);
    Again();
    EXPECT_FALSE(m_host.Enable());
    Chip().SetBoardClock(sim::BoardClock::Crystal);
    Again();
    EXPECT_TRUE(m_host.Enable());
    EXPECT_EQ(Answer(0x50, 0x00, 0x00), 0xEF);
    // The internal RC oscillator at 8 MHz needs nothing of the board.
    Answer(0xAC, 0xA0, 0x00, 0xE4);
    Sleep(5);
    Chip().SetBoardClock(sim::BoardClock::None);
    Again();
    EXPECT_TRUE(m_host.Enable());
}

} // namespace
