// The simulated chip as each part of the family: what a programmer driving its pins sees.
#include "ChipFixture.h"

#include <gtest/gtest.h>

namespace {

class PartModelTest : public testing_support::ChipFixture {
protected:
    void Become(const char* name) {
        const sim::PartModel* part = sim::FindPartModel(name);
        ASSERT_NE(part, nullptr) << name;
        Chip().SetPart(*part);
        sim::ChipContents fresh;
        fresh.fuseByte = part->fusePowerUp;
        Chip().Memory().SetContents(fresh);
    }
};

// Sizes as the address bits each part ignores, the signature, and what a written cell
// reads while its write runs: the flash's busy value, the EEPROM's while its cell is erased
// and then while it is written.
TEST_F(PartModelTest, EachPartHasItsSizesSignatureAndBusyValues) {
    struct Case {
        const char* name;
        std::uint8_t signature[3];
        unsigned flashWords;
        unsigned eepromBytes;
        std::uint8_t flashBusy, eepromFirst, eepromSecond;
    };
    const Case cases[] = {
        {"AT90S2313", {0x1E, 0x91, 0x01}, 1024, 128, 0x7F, 0x80, 0x7F},
        {"at90s8515", {0x1E, 0x93, 0x01}, 4096, 512, 0x7F, 0x80, 0x7F},
        {"4433", {0x1E, 0x92, 0x03}, 2048, 256, 0xFF, 0x00, 0xFF},
        {"t15", {0x1E, 0x90, 0x06}, 512, 64, 0xFF, 0xFF, 0xFF},
        {"AT90S8535", {0x1E, 0x93, 0x03}, 4096, 512, 0xFF, 0x00, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Become(c.name);
        EnterProgramming();
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_EQ(m_host.ReadSignature(i), c.signature[i]);
        // A word past the end is word 0 again; so is an EEPROM byte past the end.
        m_host.WriteFlash(c.flashWords, false, 0x12);
        EXPECT_EQ(m_host.ReadFlash(0, false), c.flashBusy) << "busy";
        Sleep(Chip().Memory().Timings().flashWrite / 1000 + 1);
        EXPECT_EQ(m_host.ReadFlash(0, false), 0x12);
        EXPECT_EQ(Chip().Contents().flash[0], 0x12);
        m_host.WriteEeprom(c.eepromBytes + 3, 0x34);
        EXPECT_EQ(m_host.ReadEeprom(3), c.eepromFirst) << "erasing";
        Sleep(Chip().Memory().Timings().eepromWrite / 2000 + 1);
        EXPECT_EQ(m_host.ReadEeprom(3), c.eepromSecond) << "writing";
        Sleep(Chip().Memory().Timings().eepromWrite / 1000);
        EXPECT_EQ(m_host.ReadEeprom(3), 0x34);
        m_host.SetReset(true);
    }
}

// The lock bits as each part reads them: in bits 7 and 6 with SPIEN and the fuse, in bits 2
// and 1, or not at all (the chip echoes as for an instruction it does not know).
TEST_F(PartModelTest, LockBitsReadWhereThePartPutsThemOrNotAtAll) {
    struct Case {
        const char* name;
        std::uint8_t unlocked, mode2, mode3;
    };
    const Case cases[] = {
        {"AT90S8535", 0xDF, 0x5F, 0x1F}, {"AT90S2343", 0xDF, 0x5F, 0x1F},
        {"AT90S4433", 0xFF, 0xFD, 0xF9}, {"ATtiny12", 0xFF, 0xFD, 0xF9},
        {"AT90S8515", 0x00, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Become(c.name);
        EnterProgramming();
        EXPECT_EQ(m_host.ReadLockAndFuses(), c.unlocked);
        m_host.WriteLockBits(0xFD); // LB1
        Sleep(5);
        EXPECT_EQ(m_host.ReadLockAndFuses(), c.mode2);
        m_host.WriteLockBits(0xF9); // and LB2
        Sleep(5);
        EXPECT_EQ(m_host.ReadLockAndFuses(), c.mode3);
        // Mode 3 hides the signature on every part.
        EXPECT_EQ(m_host.ReadSignature(1), 0x01);
        m_host.SetReset(true);
    }
}

// Fuses: the AT90S4433's five bits in the second byte (SPIEN stays), the ATtiny15's byte in
// the fourth, the AT90S2343's RCEN in bit 0; the calibration byte where the part has one.
TEST_F(PartModelTest, FusesAreWrittenThePartsWayAndReadBack) {
    Become("AT90S4433");
    EnterProgramming();
    EXPECT_EQ(m_host.Transfer({0x50, 0x00, 0x00, 0x00})[3], 0xDF);
    m_host.Transfer({0xAC, 0xA0 | 0x02, 0x00, 0x00}); // all five programmed but CKSEL1
    Sleep(5);
    EXPECT_EQ(m_host.Transfer({0x50, 0x00, 0x00, 0x00})[3], 0xC2);
    EXPECT_EQ(m_host.Transfer({0x38, 0x00, 0x00, 0x00})[3], 0x00) << "no calibration byte";
    m_host.SetReset(true);

    Become("ATtiny15");
    EnterProgramming();
    m_host.Transfer({0xAC, 0xA0, 0x00, 0x00}); // every bit programmed, SPIEN too
    Sleep(5);
    EXPECT_EQ(m_host.Transfer({0x50, 0x00, 0x00, 0x00})[3], 0x0C) << "only the writable bits";
    EXPECT_EQ(m_host.Transfer({0x38, 0x00, 0x00, 0x00})[3], 0x6B);
    m_host.SetReset(true);

    Become("AT90S2343");
    EnterProgramming();
    m_host.Transfer({0xAC, 0xBE, 0x00, 0x00}); // RCEN programmed
    Sleep(5);
    EXPECT_EQ(m_host.ReadLockAndFuses(), 0xDE);
    EXPECT_TRUE(Chip().Contents().fstrtProgrammed);
}

// The AT90S1200 gives no echo: Programming Enable is taken all the same, and the chip
// answers reads in the fourth byte.
TEST_F(PartModelTest, TheAt90s1200TakesProgrammingEnableWithoutAnEcho) {
    Become("AT90S1200");
    m_host.ResetForProgramming();
    EXPECT_FALSE(m_host.Enable()) << "no 0x53 comes back";
    EXPECT_TRUE(Chip().InProgrammingMode());
    EXPECT_EQ(m_host.ReadSignature(0), 0x1E);
    EXPECT_EQ(m_host.ReadSignature(1), 0x90);
    EXPECT_EQ(m_host.ReadSignature(2), 0x01);
}

TEST(PartModels, NamesAndShortIdsFindTheParts) {
    EXPECT_EQ(sim::FindPartModel("at90s2313"), sim::FindPartModel("2313"));
    EXPECT_EQ(sim::FindPartModel("ATTINY12"), sim::FindPartModel("t12"));
    EXPECT_EQ(&sim::DefaultPartModel(), sim::FindPartModel("8535"));
    EXPECT_EQ(sim::FindPartModel("at90s9999"), nullptr);
    EXPECT_EQ(sim::FindPartModel(""), nullptr);
}

} // namespace
