// What the control draws: rendered into an image and checked pixel by pixel.
#include "ProgressFixture.h"

#include "controls/ProgressMessages.h"
#include "controls/TextProgressCtrl.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr COLORREF kBar = RGB(200, 0, 0);
constexpr COLORREF kBg = RGB(0, 0, 200);
constexpr COLORREF kText = RGB(0, 180, 0);

class TextProgressPaintTest : public ProgressFixture {
protected:
    void SetUp() override {
        ProgressFixture::SetUp();
        UseCrispFont();
    }

    // Text needs a font the platform can draw; without one there is nothing to check.
    bool CanDrawText() {
        m_pCtrl->SetBarColour(kBar);
        m_pCtrl->SetBgColour(kBg);
        m_pCtrl->SetWindowText("MMMM");
        m_pCtrl->SetPos(0);
        const QImage image = Render();
        m_pCtrl->SetWindowText(nullptr);
        m_pCtrl->SetBarColour(CLR_DEFAULT);
        m_pCtrl->SetBgColour(CLR_DEFAULT);
        return CountPixels(image, image.rect(), ToRgb(kBar)) > 0;
    }

    // Columns (horizontal) that are entirely one colour.
    static int ColumnsOf(const QImage& image, QRgb rgb) {
        int n = 0;
        for (int x = 0; x < image.width(); ++x)
            if (CountPixels(image, QRect(x, 0, 1, image.height()), rgb) == image.height())
                ++n;
        return n;
    }
};

struct FillCase {
    int nPosition;
    int nFilledColumns;
};

void PrintTo(const FillCase& c, std::ostream* os) {
    *os << "position " << c.nPosition << ", " << c.nFilledColumns;
}

class BarFillTest : public TextProgressPaintTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(BarFillTest, FilledPartGrowsFromTheLeft) {
    m_pCtrl->SetShowText(FALSE);
    m_pCtrl->SetBarColour(kBar);
    m_pCtrl->SetBgColour(kBg);
    m_pCtrl->SetPos(GetParam().nPosition);
    const QImage image = Render();
    const int nFilled = GetParam().nFilledColumns;
    EXPECT_EQ(CountPixels(image, QRect(0, 0, nFilled, kHeight), ToRgb(kBar)), nFilled * kHeight);
    EXPECT_EQ(CountPixels(image, QRect(nFilled, 0, kWidth - nFilled, kHeight), ToRgb(kBg)),
              (kWidth - nFilled) * kHeight);
}

// 200 pixels wide, range 0..100; 0.29 x 200 is just below 58.
INSTANTIATE_TEST_SUITE_P(Positions, BarFillTest,
                         ::testing::Values(FillCase{0, 0}, FillCase{25, 50}, FillCase{29, 57},
                                           FillCase{100, 200},
                                           // Out of the range: full, or empty, never clamped
                                           // into something else.
                                           FillCase{101, 200}, FillCase{100000, 200},
                                           FillCase{-10, 0}));

TEST_F(TextProgressPaintTest, DefaultColoursComeFromThePaletteAtEveryPaint) {
    m_pCtrl->SetShowText(FALSE);
    m_pCtrl->SetPos(50);
    QPalette palette = m_dialog.palette();
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    palette.setColor(QPalette::Base, QColor(240, 230, 5));
    m_dialog.setPalette(palette);
    QImage image = Render();
    EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, qRgb(10, 200, 30) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(190, 10) & 0xFFFFFF, qRgb(240, 230, 5) & 0xFFFFFF);

    palette.setColor(QPalette::Highlight, QColor(1, 2, 250));
    m_dialog.setPalette(palette);
    image = Render();
    EXPECT_EQ(image.pixel(10, 10) & 0xFFFFFF, qRgb(1, 2, 250) & 0xFFFFFF);
}

struct EmptyBarCase {
    int nLower;
    int nUpper;
    int nPosition;
};

void PrintTo(const EmptyBarCase& c, std::ostream* os) {
    *os << c.nLower << ".." << c.nUpper << " at " << c.nPosition;
}

class EmptyRangePaintTest : public TextProgressPaintTest,
                            public ::testing::WithParamInterface<EmptyBarCase> {};

TEST_P(EmptyRangePaintTest, CaptionIsDrawnOverAnEmptyBar) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    const EmptyBarCase& c = GetParam();
    m_pCtrl->SetBarColour(kBar);
    m_pCtrl->SetBgColour(kBg);
    // The same caption over the empty bar of an ordinary range: the picture to expect.
    m_pCtrl->SetWindowText("Program Flash Ok");
    m_pCtrl->SetRange32(0, 100);
    m_pCtrl->SetPos(0);
    const QImage expected = Render();
    ASSERT_GT(CountPixels(expected, expected.rect(), ToRgb(kBar)), 0);

    m_pCtrl->SetRange32(c.nLower, c.nUpper);
    m_pCtrl->SetPos(c.nPosition);
    const QImage image = Render(qRgb(12, 34, 56));
    EXPECT_EQ(image, expected);
    EXPECT_EQ(CountPixels(image, image.rect(), qRgb(12, 34, 56)), 0) << "all of it is painted";
}

// The range an operation sets for a file whose last address is 0, with the position before
// and after its one step; and inverted ranges.
INSTANTIATE_TEST_SUITE_P(Ranges, EmptyRangePaintTest,
                         ::testing::Values(EmptyBarCase{0, 0, 0}, EmptyBarCase{0, 0, 1},
                                           EmptyBarCase{5, 5, 7}, EmptyBarCase{10, 5, 7},
                                           EmptyBarCase{0, -1, 0}));

TEST_F(TextProgressPaintTest, FreshControlShowsZeroPercentInTheBarColour) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    // A new control: no caption, position 0.
    Build(0);
    UseCrispFont();
    const QRgb rgbBar = m_pCtrl->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    const QRgb rgbBg = m_pCtrl->palette().color(QPalette::Active, QPalette::Base).rgb();
    const QImage fresh = Render();
    const int nBar = CountPixels(fresh, fresh.rect(), rgbBar);
    const int nBg = CountPixels(fresh, fresh.rect(), rgbBg);
    EXPECT_GT(nBar, 0);
    EXPECT_EQ(nBar + nBg, kWidth * kHeight);
    m_pCtrl->SetWindowText("0%");
    EXPECT_EQ(Render(), fresh);
}

class PercentPaintTest : public TextProgressPaintTest,
                         public ::testing::WithParamInterface<FillCase> {};

TEST_P(PercentPaintTest, PercentageIsDrawnLikeTheSameTextAsCaption) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    const int nPosition = GetParam().nPosition;
    const int nPercent = GetParam().nFilledColumns;
    m_pCtrl->SetPos(nPosition);
    const QImage percentage = Render();
    m_pCtrl->SetWindowText(std::to_string(nPercent) + "%");
    EXPECT_EQ(Render(), percentage);
    // And it is not the rounded value.
    m_pCtrl->SetWindowText(std::to_string(nPercent + 1) + "%");
    EXPECT_NE(Render(), percentage);
}

// Position, and the percentage it shows with range 0..100.
INSTANTIATE_TEST_SUITE_P(Positions, PercentPaintTest,
                         ::testing::Values(FillCase{29, 28}, FillCase{57, 56}, FillCase{58, 57},
                                           FillCase{100, 100}));

struct TextColourCase {
    const char* pszName;
    COLORREF crText;
    COLORREF crOverFilled;
    COLORREF crOverEmpty;
};

void PrintTo(const TextColourCase& c, std::ostream* os) {
    *os << c.pszName;
}

class TextColourTest : public TextProgressPaintTest,
                       public ::testing::WithParamInterface<TextColourCase> {};

TEST_P(TextColourTest, EachHalfOfTheTextHasItsColour) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    const TextColourCase& c = GetParam();
    m_pCtrl->SetBarColour(kBar);
    m_pCtrl->SetBgColour(kBg);
    m_pCtrl->SetTextColour(c.crText);
    // Wide text centred over a half-filled bar: it lies over both parts.
    m_pCtrl->SetWindowText("MMMMMMMMMM");
    m_pCtrl->SetPos(50);
    const QImage image = Render();
    const QRect rcFilled(0, 0, kWidth / 2, kHeight);
    const QRect rcEmpty(kWidth / 2, 0, kWidth / 2, kHeight);

    const int nFilledText = CountPixels(image, rcFilled, ToRgb(c.crOverFilled));
    const int nEmptyText = CountPixels(image, rcEmpty, ToRgb(c.crOverEmpty));
    EXPECT_GT(nFilledText, 0);
    EXPECT_GT(nEmptyText, 0);
    // Every pixel is the part's own colour or its text colour: nothing else is drawn.
    EXPECT_EQ(CountPixels(image, rcFilled, ToRgb(kBar)) + nFilledText, rcFilled.width() * kHeight);
    EXPECT_EQ(CountPixels(image, rcEmpty, ToRgb(kBg)) + nEmptyText, rcEmpty.width() * kHeight);
}

INSTANTIATE_TEST_SUITE_P(Colours, TextColourTest,
                         ::testing::Values(TextColourCase{"Automatic", CLR_DEFAULT, kBg, kBar},
                                           TextColourCase{"Set", kText, kText, kText}),
                         [](const ::testing::TestParamInfo<TextColourCase>& info) {
                             return std::string(info.param.pszName);
                         });

TEST_F(TextProgressPaintTest, HiddenTextLeavesOnlyTheTwoParts) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    m_pCtrl->SetBarColour(kBar);
    m_pCtrl->SetBgColour(kBg);
    m_pCtrl->SetWindowText("MMMMMMMMMM");
    m_pCtrl->SetPos(50);
    m_pCtrl->SetShowText(FALSE);
    EXPECT_EQ(ColumnsOf(Render(), ToRgb(kBar)), kWidth / 2);
    EXPECT_EQ(ColumnsOf(Render(), ToRgb(kBg)), kWidth / 2);
}

TEST_F(TextProgressPaintTest, VerticalBarFillsFromTheBottomAndShowsNoText) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    Build(PBS_VERTICAL, 60, 40);
    UseCrispFont();
    m_pCtrl->SetBarColour(kBar);
    m_pCtrl->SetBgColour(kBg);
    m_pCtrl->SetWindowText("MMMM");
    m_pCtrl->SetShowText(TRUE);
    m_pCtrl->SetPos(25);
    const QImage image = Render();
    // 25% of 40 rows: the bottom 10 are filled, the top 30 empty, and no text anywhere.
    EXPECT_EQ(CountPixels(image, QRect(0, 30, 60, 10), ToRgb(kBar)), 60 * 10);
    EXPECT_EQ(CountPixels(image, QRect(0, 0, 60, 30), ToRgb(kBg)), 60 * 30);
}

TEST_F(TextProgressPaintTest, TextUsesTheParentsFont) {
    if (!CanDrawText())
        GTEST_SKIP() << "no font to draw text with on this platform";
    m_pCtrl->SetBarColour(kBar);
    m_pCtrl->SetBgColour(kBg);
    m_pCtrl->SetWindowText("MMMM");
    m_pCtrl->SetPos(0);
    UseCrispFont(8);
    const int nSmall = CountPixels(Render(), QRect(0, 0, kWidth, kHeight), ToRgb(kBar));
    UseCrispFont(16);
    const int nLarge = CountPixels(Render(), QRect(0, 0, kWidth, kHeight), ToRgb(kBar));
    EXPECT_GT(nLarge, 2 * nSmall);
}

} // namespace
