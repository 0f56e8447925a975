// The window on an ATmega8, its part given to the engine as the Chip Type choice gives it:
// Auto erases without a RESET pulse, writes the loaded file a page at a time with the
// captions counting bytes as on the AT90S8535, and verifies it; Chip Information shows the
// two fuse bytes decoded.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/app/ModalDriver.h"

#include "isp/Part.h"
#include "res/resource.h"
#include "sim/PartModel.h"

#include <QApplication>
#include <QContextMenuEvent>

#include <algorithm>

namespace {

class AtmegaWindowTest : public DeviceOpsFixture {
protected:
    void InsertAtmega8() {
        const sim::PartModel& model = *sim::FindPartModel("ATmega8");
        Chip().SetPart(model);
        sim::ChipContents fresh;
        fresh.part = model.name;
        fresh.fuseByte = model.fusePowerUp;
        fresh.fuseHighByte = model.fuseHighPowerUp;
        fresh.flash.fill(0x00); // a used chip
        Chip().Memory().SetContents(fresh);
        Dialog().m_Operations.SetPart(*isp::FindPart("ATmega8"));
    }
};

TEST_F(AtmegaWindowTest, AutoWritesPagesAndCountsBytes) {
    InsertAtmega8();
    LoadPattern(8191);
    Chip().ClearCounters();
    Click(IDC_BUTTON_AUTO);
    EXPECT_TRUE(Boxes().empty());
    for (const char* expected : {"Erase Ok", "Blank Ok", "Program Flash Ok", "Verfify Ok"})
        EXPECT_NE(std::find(Captions().begin(), Captions().end(), expected), Captions().end())
            << expected;
    EXPECT_EQ(Caption(), "Verfify Ok");
    EXPECT_EQ(ChipFlash(), Dialog().Image());
    // Four runs and no fifth for a RESET pulse after the erase.
    EXPECT_EQ(Chip().Counters().programmingEnables, 4u);
    EXPECT_EQ(Chip().Counters().writesLost, 0u);
    const std::vector<std::string> program = PercentCaptions("Program Flash ");
    ASSERT_FALSE(program.empty());
    EXPECT_EQ(program.front(), "Program Flash 0%");
    EXPECT_EQ(program.back(), "Program Flash 99%") << "8192 bytes, as on the AT90S8535";
}

} // namespace

namespace {

TEST_F(AtmegaWindowTest, ChipInformationShowsBothFuseBytesDecoded) {
    InsertAtmega8();
    // Chosen from the window menu a right-click opens, as a user does.
    Dialog();
    {
        tarvik::test::PopupChooser chooser("Chip &Information...");
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                Dialog().mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&Dialog(), &click);
    }
    RecordModals();
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string text = Boxes()[0];
    for (const char* expected :
         {"Signature: 1E 93 07 (Atmel, 8 KB flash, ATmega8)", "Lock mode: 1 (no lock)",
          "Fuses: low 0xE1, high 0xD9", "Clock: the internal RC oscillator at 1 MHz",
          "RSTDISBL: unprogrammed (reset pin enabled)",
          "SPIEN: programmed (serial programming enabled)",
          "Calibration bytes (1, 2, 4, 8 MHz): 0xAA 0xA6 0xA2 0x9F"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    EXPECT_EQ(text.find("FSTRT"), std::string::npos) << text;
}

} // namespace
