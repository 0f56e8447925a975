// The control's calculations on their own: fraction, truncation, filled length, percentage
// text and the cut of a caption for a text buffer.
#include "controls/ProgressArithmetic.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <ostream>
#include <string>

namespace {

using controls::FilledLength;
using controls::FittingTextLength;
using controls::PercentText;
using controls::ProgressFraction;
using controls::ProgressText;

struct PercentCase {
    int nPosition;
    int nLower;
    int nUpper;
    const char* pszExpected;
};

void PrintTo(const PercentCase& c, std::ostream* os) {
    *os << c.nPosition << " of " << c.nLower << ".." << c.nUpper;
}

class PercentTextTest : public ::testing::TestWithParam<PercentCase> {};

TEST_P(PercentTextTest, TruncatesTheDoubleProduct) {
    const PercentCase& c = GetParam();
    const auto f = ProgressFraction(c.nPosition, c.nLower, c.nUpper);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(PercentText(*f), c.pszExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, PercentTextTest,
    ::testing::Values(
        // 0.29 x 100.0 is 28.999..., so truncation gives 28, where rounding would give 29.
        PercentCase{29, 0, 100, "28%"}, PercentCase{57, 0, 100, "56%"},
        PercentCase{58, 0, 100, "57%"}, PercentCase{100, 0, 100, "100%"},
        PercentCase{0, 0, 100, "0%"}, PercentCase{1, 0, 4096, "0%"},
        PercentCase{2048, 0, 4096, "50%"}, PercentCase{4095, 0, 4096, "99%"},
        // Not clamped: above the range shows more than 100, below it less than 0.
        PercentCase{4097, 0, 4096, "100%"}, PercentCase{150, 0, 100, "150%"},
        PercentCase{-1, 0, 100, "-1%"},
        // Toward zero, not toward minus infinity: -0.1 gives 0, not -1.
        PercentCase{-1, 0, 1000, "0%"},
        // The fraction is taken from the lower limit, not from 0.
        PercentCase{150, 100, 200, "50%"}, PercentCase{-50, -100, 0, "50%"}));

TEST(ProgressFractionTest, EmptyRangeHasNoFraction) {
    EXPECT_FALSE(ProgressFraction(5, 5, 5).has_value());
    EXPECT_FALSE(ProgressFraction(0, 0, 0).has_value());
    EXPECT_EQ(FilledLength(ProgressFraction(7, 5, 5), 200), 0);
}

TEST(ProgressFractionTest, InvertedRangeStillHasAFraction) {
    const auto f = ProgressFraction(8, 10, 5);
    ASSERT_TRUE(f.has_value());
    EXPECT_DOUBLE_EQ(*f, 0.4);
}

TEST(ProgressFractionTest, DifferencesWrapAsThirtyTwoBitIntegers) {
    // INT_MAX - INT_MIN does not fit an int; as a 32-bit difference it is -1.
    const auto f = ProgressFraction(0, INT_MIN, INT_MAX);
    ASSERT_TRUE(f.has_value());
    EXPECT_DOUBLE_EQ(*f, static_cast<double>(INT_MIN) / -1.0);
}

struct LengthCase {
    int nPosition;
    int nLower;
    int nUpper;
    int nExtent;
    int nExpected;
};

void PrintTo(const LengthCase& c, std::ostream* os) {
    *os << c.nPosition << " of " << c.nLower << ".." << c.nUpper << " over " << c.nExtent;
}

class FilledLengthTest : public ::testing::TestWithParam<LengthCase> {};

TEST_P(FilledLengthTest, TruncatesTowardZero) {
    const LengthCase& c = GetParam();
    EXPECT_EQ(FilledLength(ProgressFraction(c.nPosition, c.nLower, c.nUpper), c.nExtent),
              c.nExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, FilledLengthTest,
    ::testing::Values(LengthCase{0, 0, 4096, 283, 0}, LengthCase{14, 0, 4096, 283, 0},
                      LengthCase{15, 0, 4096, 283, 1}, LengthCase{4096, 0, 4096, 283, 283},
                      LengthCase{4097, 0, 4096, 283, 283}, LengthCase{29, 0, 100, 100, 28},
                      LengthCase{50, 0, 100, 201, 100}, LengthCase{-5, 0, 10, 3, -1},
                      // Far above the range the length saturates instead of overflowing.
                      LengthCase{INT_MAX, 0, 1, 1000, INT_MAX},
                      LengthCase{INT_MIN, 0, 1, 1000, INT_MIN}));

TEST(TruncateToIntTest, SaturatesAndIgnoresNan) {
    EXPECT_EQ(controls::TruncateToInt(2.9), 2);
    EXPECT_EQ(controls::TruncateToInt(-2.9), -2);
    EXPECT_EQ(controls::TruncateToInt(1e12), INT_MAX);
    EXPECT_EQ(controls::TruncateToInt(-1e12), INT_MIN);
    EXPECT_EQ(controls::TruncateToInt(std::nan("")), 0);
}

TEST(ProgressTextTest, CaptionReplacesThePercentage) {
    EXPECT_EQ(ProgressText("Erase Ok", 0.5), "Erase Ok");
    EXPECT_EQ(ProgressText("", 0.5), "50%");
}

struct CutCase {
    const char* pszName;
    std::string strText;
    std::size_t nBufferSize;
    std::size_t nExpected;
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.pszName;
}

class FittingTextLengthTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(FittingTextLengthTest, NeverSplitsACharacter) {
    const CutCase& c = GetParam();
    EXPECT_EQ(FittingTextLength(c.strText, c.nBufferSize), c.nExpected);
}

// "Ab\xE2\x82\xAC" is "Ab" and the euro sign (three bytes); "a\xC3\xA9" is "a" and e-acute
// (two bytes); "x\xF0\x9F\x98\x80" is "x" and a four-byte emoji.
INSTANTIATE_TEST_SUITE_P(
    Cuts, FittingTextLengthTest,
    ::testing::Values(CutCase{"SizeZero", "Erase Ok", 0, 0}, CutCase{"OnlyNull", "Erase Ok", 1, 0},
                      CutCase{"Short", "Erase Ok", 4, 3}, CutCase{"Exact", "Erase Ok", 9, 8},
                      CutCase{"Large", "Erase Ok", 100, 8}, CutCase{"Empty", "", 5, 0},
                      CutCase{"BeforeEuro", "Ab\xE2\x82\xAC", 3, 2},
                      CutCase{"EuroLeadOnly", "Ab\xE2\x82\xAC", 4, 2},
                      CutCase{"EuroLeadAndOne", "Ab\xE2\x82\xAC", 5, 2},
                      CutCase{"EuroWhole", "Ab\xE2\x82\xAC", 6, 5},
                      CutCase{"AcuteLeadOnly", "a\xC3\xA9", 3, 1},
                      CutCase{"AcuteWhole", "a\xC3\xA9!", 4, 3},
                      CutCase{"EmojiThreeOfFour", "x\xF0\x9F\x98\x80", 5, 1},
                      CutCase{"EmojiWhole", "x\xF0\x9F\x98\x80", 6, 5},
                      CutCase{"AcuteAtStart", "\xC3\xA9", 2, 0},
                      // Stray continuation bytes are not a character: cut them as they come.
                      CutCase{"StrayContinuation", "ab\x80\x80\x80\x80", 5, 4}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.pszName); });

TEST(WrappingAddTest, WrapsAtTheIntLimit) {
    EXPECT_EQ(controls::WrappingAdd(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(controls::WrappingAdd(4096, 1), 4097);
}

} // namespace
