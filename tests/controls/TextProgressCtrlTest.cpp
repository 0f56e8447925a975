// The control's messages and its repaint rules: which changes paint at once, which only ask
// for a paint, and which paint nothing.
#include "ProgressFixture.h"

#include "controls/ProgressMessages.h"
#include "controls/TextProgressCtrl.h"
#include "platform/Assert.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

namespace {

TEST(TextProgressCtrlValuesTest, FreshControlStartsWithTheDocumentedValues) {
    CTextProgressCtrl ctrl;
    // The toolkit's own window text does not become the caption.
    ctrl.setWindowTitle("Progress1");
    EXPECT_EQ(ctrl.GetPos(), 0);
    int nLower = -1;
    int nUpper = -1;
    ctrl.GetRange(nLower, nUpper);
    EXPECT_EQ(nLower, 0);
    EXPECT_EQ(nUpper, 100);
    EXPECT_EQ(ctrl.SetStep(7), 1);
    EXPECT_EQ(ctrl.GetWindowText(), "");
    EXPECT_EQ(ctrl.GetBarColour(), CLR_DEFAULT);
    EXPECT_EQ(ctrl.GetBgColour(), CLR_DEFAULT);
    EXPECT_EQ(ctrl.GetTextColour(), CLR_DEFAULT);
    EXPECT_EQ(ctrl.GetStyle(), 0u);
    // Nothing is erased: the paint covers the whole control.
    EXPECT_TRUE(ctrl.testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_FALSE(ctrl.autoFillBackground());
}

TEST(TextProgressCtrlValuesTest, HiddenControlStoresButNeverPaints) {
    CTextProgressCtrl ctrl;
    EXPECT_EQ(ctrl.SetPos(40), 0);
    EXPECT_EQ(ctrl.StepIt(), 40);
    ctrl.SetWindowText("Erase");
    ctrl.SetBarColour(RGB(1, 2, 3));
    QCoreApplication::processEvents();
    EXPECT_EQ(ctrl.PaintCount(), 0);
    EXPECT_EQ(ctrl.GetPos(), 41);
    EXPECT_EQ(ctrl.GetWindowText(), "Erase");
    EXPECT_EQ(ctrl.GetBarColour(), RGB(1, 2, 3));
}

using TextProgressCtrlTest = ProgressFixture;

TEST_F(TextProgressCtrlTest, PositionChangeRepaintsOnceBeforeReturning) {
    int nResult = -1;
    EXPECT_EQ(PaintsDuring([&] { nResult = m_pCtrl->SetPos(50); }), 1);
    EXPECT_EQ(nResult, 0);
    // The same position again leaves the filled length as it is.
    EXPECT_EQ(PaintsRequestedBy([&] { nResult = m_pCtrl->SetPos(50); }), 0);
    EXPECT_EQ(nResult, 50);
}

TEST_F(TextProgressCtrlTest, SubPixelMoveReturnsThePreviousPositionAndPaintsNothing) {
    // 200 pixels for 1000 units: a pixel every five units.
    m_pCtrl->SetRange32(0, 1000);
    m_pCtrl->SetPos(0);
    int nResult = -1;
    EXPECT_EQ(PaintsRequestedBy([&] { nResult = m_pCtrl->SetPos(4); }), 0);
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(PaintsRequestedBy([&] { nResult = m_pCtrl->OffsetPos(0); }), 0);
    EXPECT_EQ(nResult, 4);
    EXPECT_EQ(PaintsDuring([&] { nResult = m_pCtrl->StepIt(); }), 1);
    EXPECT_EQ(nResult, 4);
    EXPECT_EQ(m_pCtrl->GetPos(), 5);
}

TEST_F(TextProgressCtrlTest, StepsOfAWholeOperationRepaintOncePerPixel) {
    m_pCtrl->SetRange(0, 4096);
    m_pCtrl->SetStep(1);
    m_pCtrl->SetPos(0);
    const int nPaints = PaintsDuring([&] {
        for (int i = 0; i < 4096; ++i)
            m_pCtrl->StepIt();
    });
    EXPECT_EQ(nPaints, kWidth);
    EXPECT_EQ(m_pCtrl->GetPos(), 4096);
}

TEST_F(TextProgressCtrlTest, StepItAtTheUpperLimitGoesPastItAndReturnsThePrevious) {
    m_pCtrl->SetRange(0, 100);
    m_pCtrl->SetPos(100);
    EXPECT_EQ(m_pCtrl->SetStep(1), 1);
    EXPECT_EQ(m_pCtrl->StepIt(), 100);
    EXPECT_EQ(m_pCtrl->GetPos(), 101);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_STEPIT), 101);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETPOS), 102);
}

TEST_F(TextProgressCtrlTest, DeltaPosAndStepReturnThePreviousValue) {
    m_pCtrl->SetPos(50);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(-30)), 50);
    EXPECT_EQ(m_pCtrl->GetPos(), 20);
    LRESULT nOldStep = 0;
    EXPECT_EQ(PaintsRequestedBy([&] { nOldStep = m_pCtrl->SendMessage(PBM_SETSTEP, 10); }), 0);
    EXPECT_EQ(nOldStep, 1);
    EXPECT_EQ(m_pCtrl->StepIt(), 20);
    EXPECT_EQ(m_pCtrl->GetPos(), 30);
    // Negative steps and positions travel through the message parameters intact.
    m_pCtrl->SetStep(-45);
    EXPECT_EQ(m_pCtrl->StepIt(), 30);
    EXPECT_EQ(m_pCtrl->GetPos(), -15);
}

TEST_F(TextProgressCtrlTest, SteppingPastTheLargestIntWraps) {
    m_pCtrl->SetPos(INT_MAX);
    EXPECT_EQ(m_pCtrl->StepIt(), INT_MAX);
    EXPECT_EQ(m_pCtrl->GetPos(), INT_MIN);
}

struct ResizeCase {
    const char* pszName;
    std::function<void(CTextProgressCtrl&)> resize;
};

void PrintTo(const ResizeCase& c, std::ostream* os) {
    *os << c.pszName;
}

class ResizeTest : public ProgressFixture, public ::testing::WithParamInterface<ResizeCase> {};

TEST_P(ResizeTest, SamePositionRepaintsOnceAfterASize) {
    m_pCtrl->SetPos(50);
    ASSERT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(50); }), 0);
    GetParam().resize(*m_pCtrl);
    Flush();
    int nResult = -1;
    EXPECT_EQ(PaintsDuring([&] { nResult = m_pCtrl->SetPos(50); }), 1);
    EXPECT_EQ(nResult, 50);
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(50); }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeTest,
    ::testing::Values(
        ResizeCase{"Message",
                   [](CTextProgressCtrl& c) {
                       EXPECT_EQ(c.SendMessage(WM_SIZE, 0, MAKELPARAM(c.width(), c.height())), 0);
                   }},
        // Taller only: the filled length along the width stays the same.
        ResizeCase{"Widget", [](CTextProgressCtrl& c) { c.resize(c.width(), c.height() + 4); }}),
    [](const ::testing::TestParamInfo<ResizeCase>& info) {
        return std::string(info.param.pszName);
    });

struct RangeCase {
    const char* pszName;
    LPARAM lParam;
    int nLower;
    int nUpper;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.pszName;
}

class SetRangeTest : public ProgressFixture, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(SetRangeTest, HalvesAreUnsignedAndNothingIsRepainted) {
    const RangeCase& c = GetParam();
    m_pCtrl->SetPos(10);
    EXPECT_EQ(PaintsRequestedBy([&] { m_pCtrl->SendMessage(PBM_SETRANGE, 0, c.lParam); }), 0);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, TRUE), c.nLower);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, FALSE), c.nUpper);
}

INSTANTIATE_TEST_SUITE_P(
    Halves, SetRangeTest,
    ::testing::Values(RangeCase{"Upper65535", MAKELPARAM(0, 65535), 0, 65535},
                      RangeCase{"Upper4096", MAKELPARAM(0, 4096), 0, 4096},
                      RangeCase{"BothHighBit", MAKELPARAM(0xFFFF, 0x8000), 65535, 32768},
                      // Bits above the two halves are not part of the range.
                      RangeCase{"HighBitsIgnored",
                                static_cast<LPARAM>(0x7FFF00000000LL) | MAKELPARAM(3, 9), 3, 9}),
    [](const ::testing::TestParamInfo<RangeCase>& info) {
        return std::string(info.param.pszName);
    });

TEST_F(TextProgressCtrlTest, SetRangeCallSendsTheSixteenBitHalves) {
    m_pCtrl->SetRange(0, 65535);
    int nLower = -1;
    int nUpper = -1;
    m_pCtrl->GetRange(nLower, nUpper);
    EXPECT_EQ(nLower, 0);
    EXPECT_EQ(nUpper, 65535);
}

TEST_F(TextProgressCtrlTest, RangeChangeKeepsTheLastFilledLength) {
    // 50 of 0..100 and 100 of 0..200 both fill 100 pixels: no repaint, because a range
    // change neither paints nor forgets the length last painted.
    m_pCtrl->SetPos(50);
    EXPECT_EQ(PaintsRequestedBy([&] { m_pCtrl->SetRange32(-200, 200); }), 0);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, TRUE), -200);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, FALSE), 200);
    m_pCtrl->SetRange32(0, 200);
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(100); }), 0);
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(101); }), 1);
}

TEST_F(TextProgressCtrlTest, GetRangeFillsTheStructureOnlyWhenGiven) {
    m_pCtrl->SetRange32(-7, 42);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, TRUE, 0), -7);
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, FALSE, 0), 42);
    PBRANGE range{1234, 5678};
    EXPECT_EQ(m_pCtrl->SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range)), 42);
    EXPECT_EQ(range.iLow, -7);
    EXPECT_EQ(range.iHigh, 42);
}

struct EmptyRangeCase {
    int nLower;
    int nUpper;
    int nSecondPaints; // paints of the change from 7 to 9
};

void PrintTo(const EmptyRangeCase& c, std::ostream* os) {
    *os << c.nLower << ".." << c.nUpper;
}

class EmptyRangeTest : public ProgressFixture,
                       public ::testing::WithParamInterface<EmptyRangeCase> {};

TEST_P(EmptyRangeTest, PositionChangeReturnsNormallyAndRepaintsOnlyWhenTheLengthMoves) {
    m_pCtrl->SetRange32(GetParam().nLower, GetParam().nUpper);
    m_pCtrl->SetWindowText("Erase");
    int nResult = -1;
    // The first change after showing always paints (what it draws: TextProgressPaintTest).
    EXPECT_EQ(PaintsDuring([&] { nResult = m_pCtrl->SetPos(7); }), 1);
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(PaintsDuring([&] { nResult = m_pCtrl->SetPos(9); }), GetParam().nSecondPaints);
    EXPECT_EQ(nResult, 7);
}

INSTANTIATE_TEST_SUITE_P(Ranges, EmptyRangeTest,
                         // Only an empty range has no fraction and so a length of 0; an
                         // inverted one still measures a length.
                         ::testing::Values(EmptyRangeCase{5, 5, 0}, EmptyRangeCase{10, 5, 1},
                                           EmptyRangeCase{0, -1, 1}));

struct CaptionCase {
    const char* pszName;
    std::optional<std::string> before; // caption set first; none for a fresh control
    const char* pszNew;                // nullptr sends a null text
    std::string strExpected;
    int nPaints;
};

void PrintTo(const CaptionCase& c, std::ostream* os) {
    *os << c.pszName;
}

class CaptionTest : public ProgressFixture, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(CaptionTest, OnlyARealChangeAsksForARepaint) {
    const CaptionCase& c = GetParam();
    if (c.before)
        m_pCtrl->SetWindowText(*c.before);
    LRESULT nResult = 0;
    // A caption change only marks the control: nothing is painted before the event loop runs.
    EXPECT_EQ(PaintsDuring([&] {
                  nResult = m_pCtrl->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.pszNew));
              }),
              0);
    EXPECT_EQ(nResult, TRUE);
    EXPECT_EQ(m_pCtrl->GetWindowText(), c.strExpected);
    Flush();
    const int nBefore = m_pCtrl->PaintCount();
    m_pCtrl->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.pszNew));
    Flush();
    // Asked again with the same text: nothing more.
    EXPECT_EQ(m_pCtrl->PaintCount(), nBefore);
}

TEST_P(CaptionTest, RepaintsRequested) {
    const CaptionCase& c = GetParam();
    if (c.before)
        m_pCtrl->SetWindowText(*c.before);
    EXPECT_EQ(PaintsRequestedBy(
                  [&] { m_pCtrl->SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.pszNew)); }),
              c.nPaints);
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionTest,
                         ::testing::Values(CaptionCase{"NewOnFresh", std::nullopt, "Erase", "Erase",
                                                       1},
                                           CaptionCase{"SameTwice", "Erase", "Erase", "Erase", 0},
                                           CaptionCase{"CaseMatters", "Erase", "ERASE", "ERASE", 1},
                                           CaptionCase{"NullClears", "Erase Ok", nullptr, "", 1},
                                           CaptionCase{"EmptyClears", "Erase Ok", "", "", 1},
                                           CaptionCase{"NullOnEmpty", std::nullopt, nullptr, "", 0},
                                           CaptionCase{"EmptyOnEmpty", std::nullopt, "", "", 0},
                                           CaptionCase{"Utf8", "Erase", "Lösche €", "Lösche €", 1}),
                         [](const ::testing::TestParamInfo<CaptionCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST_F(TextProgressCtrlTest, CaptionReachesTheScreenWithTheNextLengthChange) {
    m_pCtrl->SetPos(10);
    m_pCtrl->SetWindowText("Blank Check 10%");
    // No event loop runs between the two calls, as in an operation's loop.
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(11); }), 1);
    // The caption's pending paint was part of that one: the event loop finds nothing left.
    EXPECT_EQ(PaintsRequestedBy([] {}), 0);
}

TEST_F(TextProgressCtrlTest, WindowTextFollowsTheCaption) {
    m_pCtrl->SetWindowText(std::string("Program Flash 12%"));
    EXPECT_EQ(m_pCtrl->windowTitle(), QString("Program Flash 12%"));
    m_pCtrl->SetWindowText(QString::fromUtf8("Lösche"));
    EXPECT_EQ(m_pCtrl->GetWindowText(), "Lösche");
    m_pCtrl->SetWindowText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(m_pCtrl->windowTitle().isEmpty());
}

struct ColourCase {
    const char* pszName;
    UINT message;
    COLORREF (CTextProgressCtrl::*get)() const;
};

void PrintTo(const ColourCase& c, std::ostream* os) {
    *os << c.pszName;
}

class ColourTest : public ProgressFixture, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourTest, SetterReturnsThePreviousColourAndAlwaysAsksForARepaint) {
    const ColourCase& c = GetParam();
    LRESULT nResult = 0;
    EXPECT_EQ(
        PaintsRequestedBy([&] { nResult = m_pCtrl->SendMessage(c.message, 0, RGB(10, 20, 30)); }),
        1);
    EXPECT_EQ(static_cast<COLORREF>(nResult), CLR_DEFAULT);
    EXPECT_EQ((m_pCtrl->*c.get)(), RGB(10, 20, 30));
    // The same colour again still repaints.
    EXPECT_EQ(
        PaintsRequestedBy([&] { nResult = m_pCtrl->SendMessage(c.message, 0, RGB(10, 20, 30)); }),
        1);
    EXPECT_EQ(static_cast<COLORREF>(nResult), RGB(10, 20, 30));
    nResult = m_pCtrl->SendMessage(c.message, 0, CLR_DEFAULT);
    EXPECT_EQ(static_cast<COLORREF>(nResult), RGB(10, 20, 30));
    EXPECT_EQ((m_pCtrl->*c.get)(), CLR_DEFAULT);
}

INSTANTIATE_TEST_SUITE_P(
    Colours, ColourTest,
    ::testing::Values(ColourCase{"Bar", PBM_SETBARCOLOR, &CTextProgressCtrl::GetBarColour},
                      ColourCase{"Background", PBM_SETBKCOLOR, &CTextProgressCtrl::GetBgColour},
                      ColourCase{"Text", TPCM_SETTEXTCOLOR, &CTextProgressCtrl::GetTextColour}),
    [](const ::testing::TestParamInfo<ColourCase>& info) {
        return std::string(info.param.pszName);
    });

TEST_F(TextProgressCtrlTest, ColourMethodsReturnThePreviousColour) {
    EXPECT_EQ(m_pCtrl->SetBarColour(RGB(1, 0, 0)), CLR_DEFAULT);
    EXPECT_EQ(m_pCtrl->SetBarColour(RGB(2, 0, 0)), RGB(1, 0, 0));
    EXPECT_EQ(m_pCtrl->SetBgColour(RGB(0, 1, 0)), CLR_DEFAULT);
    EXPECT_EQ(m_pCtrl->SetBgColour(RGB(0, 2, 0)), RGB(0, 1, 0));
    EXPECT_EQ(m_pCtrl->SetTextColour(RGB(0, 0, 1)), CLR_DEFAULT);
    EXPECT_EQ(m_pCtrl->SetTextColour(RGB(0, 0, 2)), RGB(0, 0, 1));
}

TEST_F(TextProgressCtrlTest, ShowTextAsksForARepaintOnlyWhenTheFlagChanges) {
    EXPECT_EQ(PaintsRequestedBy([&] { m_pCtrl->SetShowText(TRUE); }), 0);
    EXPECT_EQ(PaintsRequestedBy([&] { m_pCtrl->SendMessage(TPCM_SETSHOWTEXT, FALSE); }), 1);
    EXPECT_EQ(PaintsRequestedBy([&] { m_pCtrl->SetShowText(FALSE); }), 0);
    EXPECT_EQ(PaintsRequestedBy([&] { m_pCtrl->SendMessage(TPCM_SETSHOWTEXT, TRUE); }), 1);
}

TEST_F(TextProgressCtrlTest, EraseBackgroundErasesNothing) {
    LRESULT nResult = 0;
    EXPECT_EQ(PaintsRequestedBy([&] { nResult = m_pCtrl->SendMessage(WM_ERASEBKGND); }), 0);
    EXPECT_EQ(nResult, TRUE);
}

TEST_F(TextProgressCtrlTest, PaintMessagePaintsAtOnce) {
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SendMessage(WM_PAINT); }), 1);
}

TEST_F(TextProgressCtrlTest, VerticalBarMeasuresItsHeight) {
    Build(PBS_VERTICAL, 200, 40);
    m_pCtrl->SetPos(25);
    // 26 of 100 is 10.4 of 40 pixels: the same 10 as 25. Along the 200-pixel width it
    // would have been 52 instead of 50.
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(26); }), 0);
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(28); }), 1);
}

TEST_F(TextProgressCtrlTest, StyleChangeForgetsTheLastFilledLength) {
    m_pCtrl->SetPos(50);
    m_pCtrl->SetStyle(PBS_VERTICAL);
    EXPECT_EQ(m_pCtrl->GetStyle(), PBS_VERTICAL);
    EXPECT_EQ(PaintsDuring([&] { m_pCtrl->SetPos(50); }), 1);
}

TEST_F(TextProgressCtrlTest, UnknownMessageGetsZero) {
    EXPECT_EQ(m_pCtrl->SendMessage(0x0111, 1, 2), 0);
    EXPECT_EQ(m_pCtrl->GetPos(), 0);
}

struct GetTextCase {
    const char* pszName;
    std::string strCaption;
    WPARAM nSize;
    std::string strExpected;
};

void PrintTo(const GetTextCase& c, std::ostream* os) {
    *os << c.pszName;
}

class GetTextTest : public ProgressFixture, public ::testing::WithParamInterface<GetTextCase> {};

TEST_P(GetTextTest, CopiesWhatFitsWithANullAndNothingBeyondTheBuffer) {
    const GetTextCase& c = GetParam();
    m_pCtrl->SetWindowText(c.strCaption);
    std::array<char, 32> buffer;
    buffer.fill('#');
    const LRESULT nCopied =
        m_pCtrl->SendMessage(WM_GETTEXT, c.nSize, reinterpret_cast<LPARAM>(buffer.data()));
    EXPECT_EQ(nCopied, static_cast<LRESULT>(c.strExpected.size()));
    if (c.nSize > 0) {
        EXPECT_EQ(std::string(buffer.data()), c.strExpected);
    } else {
        EXPECT_EQ(buffer[0], '#');
    }
    for (std::size_t i = c.nSize; i < buffer.size(); ++i)
        ASSERT_EQ(buffer[i], '#') << "written past the buffer at " << i;
}

// "Ab\xE2\x82\xAC" ends in the three-byte euro sign; "Ok \xC3\xA9" in a two-byte e-acute.
INSTANTIATE_TEST_SUITE_P(
    Buffers, GetTextTest,
    ::testing::Values(
        GetTextCase{"SizeZero", "Erase Ok", 0, ""}, GetTextCase{"OnlyTheNull", "Erase Ok", 1, ""},
        GetTextCase{"Cut", "Erase Ok", 6, "Erase"}, GetTextCase{"Exact", "Erase Ok", 9, "Erase Ok"},
        GetTextCase{"Roomy", "Erase Ok", 20, "Erase Ok"}, GetTextCase{"EmptyCaption", "", 20, ""},
        GetTextCase{"EuroLeadWouldFit", "Ab\xE2\x82\xAC", 4, "Ab"},
        GetTextCase{"EuroTwoOfThree", "Ab\xE2\x82\xAC", 5, "Ab"},
        GetTextCase{"EuroWhole", "Ab\xE2\x82\xAC", 6, "Ab\xE2\x82\xAC"},
        GetTextCase{"AcuteLeadWouldFit", "Ok \xC3\xA9", 5, "Ok "},
        GetTextCase{"AcuteWhole", "Ok \xC3\xA9", 6, "Ok \xC3\xA9"}),
    [](const ::testing::TestParamInfo<GetTextCase>& info) {
        return std::string(info.param.pszName);
    });

TEST_F(TextProgressCtrlTest, GetTextWithANullBufferIsAPreconditionFailure) {
    m_pCtrl->SetWindowText("Erase");
    const int nBefore = platform::AssertionFailureCount();
    EXPECT_EQ(m_pCtrl->SendMessage(WM_GETTEXT, 10, 0), 0);
    EXPECT_EQ(platform::AssertionFailureCount(), nBefore + 1);
}

TEST_F(TextProgressCtrlTest, GetWindowTextIntoACallersBuffer) {
    m_pCtrl->SetWindowText("Verify Ok");
    char szBuffer[7];
    EXPECT_EQ(m_pCtrl->GetWindowText(szBuffer, sizeof szBuffer), 6);
    EXPECT_STREQ(szBuffer, "Verify");
}

} // namespace
