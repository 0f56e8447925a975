// What tarvik-cli's fuse guard makes of a new fuse byte, before anything is written: the bits
// that change, SPIEN refused, RSTDISBL and a clock source the board may lack held for --yes.
#include "tools/cli/FuseGuard.h"

#include <gtest/gtest.h>

namespace {

using cli::FuseByteKind;
using cli::JudgeFuseByte;

const isp::Part& Part(const char* name) {
    return *isp::FindPart(name);
}

TEST(FuseGuard, EachNewValueIsJudgedByWhatItDoes) {
    struct Case {
        const char* part;
        FuseByteKind kind;
        BYTE oldLow, oldValue, newValue;
        bool refused;
        bool needsYes;
        const char* said; // in the refusal or the --yes text, or in the first change
    };
    const Case cases[] = {
        // The RC oscillator at 8 MHz instead of 1 MHz: nothing of the board is needed.
        {"ATmega16", FuseByteKind::Low, 0xE1, 0xE1, 0xE4, false, false,
         "CKSEL2: programmed (clock select bit 2 programmed) -> unprogrammed"},
        {"ATmega16", FuseByteKind::Low, 0xE1, 0xE1, 0xEF, false, true,
         "0xEF selects an external crystal or ceramic resonator instead of the internal RC "
         "oscillator at 1 MHz"},
        {"ATmega8515", FuseByteKind::Low, 0xE1, 0xE1, 0xE0, false, true,
         "an external clock on XTAL1"},
        {"ATmega32", FuseByteKind::Low, 0xE1, 0xE1, 0xE5, false, true, "an external RC oscillator"},
        // A board already on its crystal: another crystal setting is no new demand.
        {"ATmega16", FuseByteKind::Low, 0xEF, 0xEF, 0xFF, false, false, "SUT0"},
        {"ATmega8", FuseByteKind::High, 0xE1, 0xD9, 0x59, false, true,
         "0x59 programs RSTDISBL: the reset pin becomes an I/O pin"},
        // RSTDISBL given back needs no confirmation (were the chip to answer at all).
        {"ATmega8", FuseByteKind::High, 0xE1, 0x59, 0xD9, false, false, "RSTDISBL"},
        {"ATmega8", FuseByteKind::High, 0xE1, 0xD9, 0xF9, true, false,
         "0xF9 changes SPIEN, which the serial interface cannot change"},
        {"ATmega16", FuseByteKind::High, 0xE1, 0x99, 0xB9, true, false, "changes SPIEN"},
        // Bit 7 of the ATmega16's high byte is OCDEN, not RSTDISBL.
        {"ATmega16", FuseByteKind::High, 0xE1, 0x99, 0x19, false, false, "OCDEN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + std::to_string(c.newValue));
        const cli::FuseVerdict v =
            JudgeFuseByte(Part(c.part), c.kind, c.oldLow, c.oldValue, c.newValue);
        EXPECT_EQ(!v.refusal.empty(), c.refused) << v.refusal;
        EXPECT_EQ(!v.needsYes.empty(), c.needsYes) << v.needsYes;
        EXPECT_EQ(v.locksOut, c.needsYes);
        const std::string text = !v.refusal.empty()    ? v.refusal
                                 : !v.needsYes.empty() ? v.needsYes
                                                       : v.changes.at(0);
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
    }
}

TEST(FuseGuard, EveryChangedBitIsListedAndOnlyThose) {
    const cli::FuseVerdict v = JudgeFuseByte(Part("ATmega8"), FuseByteKind::High, 0xE1, 0xD9, 0xD1);
    ASSERT_EQ(v.changes.size(), 1u);
    EXPECT_EQ(v.changes[0], "EESAVE: unprogrammed (EEPROM erased by Chip Erase) -> programmed "
                            "(EEPROM kept through Chip Erase)");
    EXPECT_TRUE(
        JudgeFuseByte(Part("ATmega8"), FuseByteKind::Low, 0xE1, 0xE1, 0xE1).changes.empty());
    EXPECT_EQ(JudgeFuseByte(Part("ATmega8"), FuseByteKind::Low, 0xE1, 0xE1, 0x1E).changes.size(),
              8u);
}

} // namespace
