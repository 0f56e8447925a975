// The window menu's Chip Type: the parts of the table and Detect from the chip, the choice
// kept in the profile, and the window's buttons on the chosen part's simulated chip.
#include "tests/app/DeviceOpsFixture.h"
#include "tests/app/ModalDriver.h"

#include "isp/Part.h"
#include "platform/Profile.h"
#include "sim/PartModel.h"

#include <QApplication>
#include <QContextMenuEvent>

#include <algorithm>
#include <random>

namespace {

constexpr char kChipType[] = "Chip &Type";

class ChipTypeMenuTest : public DeviceOpsFixture {
protected:
    // Right-clicks the window and chooses path ("Chip &Type/AT90S2313") from its menu.
    std::vector<std::vector<std::string>> Choose(const std::string& path) {
        Dialog();
        std::vector<std::vector<std::string>> menus;
        {
            tarvik::test::PopupChooser chooser(path);
            QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    Dialog().mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(&Dialog(), &click);
            menus = chooser.Menus();
        }
        RecordModals();
        return menus;
    }
    // The simulated chip becomes an erased part of that name.
    void PutPart(const char* name) {
        const sim::PartModel& model = *sim::FindPartModel(name);
        Chip().SetPart(model);
        sim::ChipContents fresh;
        fresh.part = model.name;
        fresh.fuseByte = model.fusePowerUp; // its fuses as the factory set them
        fresh.fuseHighByte = model.fuseHighPowerUp;
        fresh.flash.fill(0x00); // a used chip
        Chip().Memory().SetContents(fresh);
    }
    void Clear() {
        Chip().ClearCounters();
        m_clock->ClearSleeps();
        m_captions.clear();
        m_boxes.Clear();
    }
    std::optional<std::string> Stored() const {
        return platform::ReadProfileString(platform::ProfilePath(), "Chip Type", "PART");
    }
};

TEST_F(ChipTypeMenuTest, TheSubmenuOffersDetectAndEveryPartWithTheAt90s8535Ticked) {
    const auto menus = Choose(std::string(kChipType) + "/");
    ASSERT_EQ(menus.size(), 2u);
    std::vector<std::string> expected = {"&Detect from the chip"};
    for (const isp::Part& part : isp::Parts())
        expected.push_back(&part == &isp::DefaultPart() ? std::string("* ") + part.name
                                                        : part.name);
    EXPECT_EQ(menus[1], expected);
    EXPECT_FALSE(Stored()) << "nothing is stored until a choice is made";
    EXPECT_EQ(Dialog().windowTitle().toStdString().find("AT90S"), std::string::npos);
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
}

// The choice goes into its own section of the profile, ticks its entry, names the part in
// the title, and is there again when the window starts next.
TEST_F(ChipTypeMenuTest, AChoiceIsKeptInItsOwnSectionAndNamedInTheTitle) {
    Choose(std::string(kChipType) + "/AT90S2313");
    EXPECT_EQ(Stored(), "AT90S2313");
    EXPECT_NE(Dialog().windowTitle().toStdString().find(" - AT90S2313"), std::string::npos)
        << Dialog().windowTitle().toStdString();
    const auto menus = Choose(std::string(kChipType) + "/");
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_NE(std::find(menus[1].begin(), menus[1].end(), "* AT90S2313"), menus[1].end());
    EXPECT_EQ(std::count_if(menus[1].begin(), menus[1].end(),
                            [](const std::string& e) { return e.rfind("* ", 0) == 0; }),
              1);
    EXPECT_EQ(platform::GetPrivateProfileInt(platform::ProfilePath(), "S8535", "LPT PORT", 0), 1u)
        << "the other settings stay";

    m_dialog.reset();
    EXPECT_NE(Dialog().windowTitle().toStdString().find(" - AT90S2313"), std::string::npos);
    Choose(std::string(kChipType) + "/AT90S8535");
    EXPECT_EQ(Dialog().windowTitle().toStdString().find("AT90S"), std::string::npos);
}

// With the AT90S2313 chosen and one in the socket, the buttons work on its 2 KB: Auto
// writes and verifies the whole of it at the datasheet's waits, Blank counts its words,
// Lock 1 Bit says what it could not check, Chip Information says what the part tells.
TEST_F(ChipTypeMenuTest, TheButtonsWorkOnTheChosenPartsSizesAndWaits) {
    PutPart("AT90S2313");
    Choose(std::string(kChipType) + "/AT90S2313");
    LoadPattern(2047);
    Clear();
    Dialog().OnButtonAuto();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(Caption(), "Verfify Ok");
    const auto flash = ChipFlash();
    for (DWORD b = 0; b < 2048; ++b)
        ASSERT_EQ(flash[b], PatternByte(b)) << b;
    // Each written byte waits the AT90S2313's 9 ms, the erase its 18 ms.
    const auto& sleeps = m_clock->Sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 9u), 2048);
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 18u), sleeps.end());
    const auto blank = PercentCaptions("Blank Check ");
    ASSERT_FALSE(blank.empty());
    EXPECT_EQ(blank.back(), "Blank Check 99%");

    // An image one byte larger than its flash: the box, and the port untouched.
    LoadPattern(2048);
    Clear();
    Click(1002);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0], "The image does not fit the AT90S2313: it reaches byte 0x0800, the "
                          "chip's flash holds 2048 bytes.");
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
    // Auto refuses it before its erase, which would leave the chip empty.
    Clear();
    Click(1007);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
    EXPECT_EQ(ChipFlash()[0], PatternByte(0)) << "not erased";

    Clear();
    ClickLockRadio(1015);
    Click(1014);
    EXPECT_EQ(Caption(), "Lock 1 Bit Ok");
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "The AT90S2313 cannot read its lock bits back: whether it now refuses "
                           "programming could not be checked."});
    EXPECT_TRUE(Chip().Contents().lockBit1Programmed);

    Clear();
    Choose("Chip &Information...");
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Signature: 1E 91 01 (Atmel, 2 KB flash, AT90S2313)\nLock bits: not "
                           "readable on the AT90S2313"});
}

// Another part in the socket than the one chosen: a run that writes reads the signature
// first and stops with both named; the chip is left as it was.
TEST_F(ChipTypeMenuTest, AChipOfAnotherPartIsRefusedBeforeAWrite) {
    PutPart("AT90S8535");
    Choose(std::string(kChipType) + "/AT90S2313");
    LoadPattern(100);
    Clear();
    Dialog().OnButtonAuto();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0],
              "The chip's signature is 1E 93 03 (AT90S8535), not the AT90S2313's (1E 91 01) "
              "chosen under Chip Type.\n\nChoose the chip's part, or Detect from the chip, under "
              "Chip Type in the window menu.");
    EXPECT_EQ(Caption(), "Erase");
    EXPECT_EQ(Chip().Contents().flash[0], 0x00) << "not erased";
    EXPECT_TRUE(m_adapter.Reset());
}

// Detect reads the signature at the start of each operation and takes that part; a
// signature of no part gives a box naming it, and nothing else happens.
TEST_F(ChipTypeMenuTest, DetectTakesThePartTheSignatureNames) {
    PutPart("AT90S8515");
    Choose(std::string(kChipType) + "/&Detect from the chip");
    EXPECT_EQ(Stored(), "Detect");
    LoadPattern(8191);
    Clear();
    Dialog().OnButtonAuto();
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(Caption(), "Verfify Ok");
    EXPECT_EQ(ChipFlash()[8191], PatternByte(8191));
    EXPECT_NE(Dialog().windowTitle().toStdString().find(" - AT90S8515"), std::string::npos);

    PutPart("AT90S2313");
    Chip().SetSignature({0x1E, 0x91, 0x99});
    Clear();
    Dialog().OnButtonErase();
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "The chip's signature is 1E 91 99, which is no part in Tarvik's "
                           "table.\n\nChoose its part under Chip Type in the window menu."});
    EXPECT_EQ(Chip().Contents().flash[0], 0x00) << "not erased";
    EXPECT_TRUE(Captions().empty());
}

} // namespace

namespace {

// Each part of the table through the window's buttons, on the simulated chip of that part:
// a full random image of its flash written by Auto (which reads it back whole) and held
// by the chip, an image of its busy value verified, lock mode 2 and what Chip
// Information says then, an image one byte too large refused.
class EveryPartThroughTheWindow : public ChipTypeMenuTest,
                                  public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryPartThroughTheWindow, RoundTripBusyValueLockAndSize) {
    const isp::Part& part = *isp::FindPart(GetParam());
    PutPart(part.name);
    Choose(std::string(kChipType) + "/" + part.name);
    const DWORD bytes = part.nFlashBytes;

    std::mt19937 random(bytes);
    Dialog().m_FlashImage.fill(0);
    for (DWORD b = 0; b < bytes; ++b)
        Dialog().m_FlashImage[b] = static_cast<BYTE>(random() % 0xFF);
    Dialog().m_nLastAddress = bytes - 1;
    Dialog().m_bImageLoaded = TRUE;
    Clear();
    Dialog().OnButtonAuto();
    ASSERT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_EQ(Caption(), "Verfify Ok");
    const auto flash = ChipFlash();
    for (DWORD b = 0; b < bytes; ++b)
        ASSERT_EQ(flash[b], Dialog().m_FlashImage[b]) << b;

    // The busy value, written and verified (the window waits every byte out).
    Dialog().m_FlashImage.fill(part.nFlashBusy);
    Dialog().m_nLastAddress = 63;
    Clear();
    Dialog().OnButtonAuto();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Caption(), "Verfify Ok");

    Clear();
    ClickLockRadio(1015); // Lock 1 Bit
    Click(1014);
    EXPECT_EQ(Caption(), "Lock 1 Bit Ok");
    EXPECT_TRUE(Chip().Contents().lockBit1Programmed);
    m_boxes.Clear();
    Choose("Chip &Information...");
    ASSERT_EQ(Boxes().size(), 1u);
    const std::string lockLine = part.LockBitsReadable()
                                     ? "Lock mode: 2 (further programming disabled)"
                                     : std::string("Lock bits: not readable on the ") + part.name;
    EXPECT_NE(Boxes()[0].find(lockLine), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find(part.name), std::string::npos) << Boxes()[0];

    Dialog().m_nLastAddress = bytes;
    Clear();
    Click(1002); // Program
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find(std::to_string(bytes) + " bytes"), std::string::npos);
    EXPECT_EQ(Chip().Counters().framesReceived, 0u);
}

std::vector<const char*> PartNames() {
    std::vector<const char*> names;
    // The window's image holds 8 KB (the AT90S8535's flash): the parts with more flash (the
    // ATmega16 and ATmega32) are programmed in full only by tarvik-cli.
    for (const isp::Part& part : isp::Parts())
        if (part.nFlashBytes <= isp::kFlashImageSize)
            names.push_back(part.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryPartThroughTheWindow, ::testing::ValuesIn(PartNames()),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

} // namespace
