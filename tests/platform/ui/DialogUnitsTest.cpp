// Dialog units from the dialog font's metrics, and the static texts' ampersands.
#include "platform/ui/DialogBuilder.h"
#include "res/Resources.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

TEST(DialogUnitsTest, ComeFromTheFontsMetricsAndRoundLikeMulDiv) {
    const QFont font = platform::ui::DialogFont(res::Dialog(102));
    EXPECT_EQ(font.pointSize(), 8);
    const QFontMetrics metrics(font);
    const platform::ui::DialogUnits units(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_NEAR(units.BaseX(), letters / 52.0, 0.5 + 1e-9);
    EXPECT_EQ(units.BaseY(), metrics.height());

    const platform::ui::DialogUnits six(6, 13);
    EXPECT_EQ(six.Map(18, 18, 50, 14), QRect(27, 29, 75, 23)); // 27, 29.25, 75, 22.75
    EXPECT_EQ(six.X(1), 2);                                    // 1.5 rounds away from 0
    EXPECT_EQ(six.Y(4), 7);                                    // 6.5 rounds away from 0
    EXPECT_EQ(platform::ui::MulDiv(-3, 1, 2), -2);
}

TEST(DialogTemplates, StaticTextsShowTheirAmpersandsLikeTheDialogManager) {
    EXPECT_EQ(platform::ui::StaticDisplayText("For Wondow 95,98 && ME", 0),
              "For Wondow 95,98 & ME");
    EXPECT_EQ(platform::ui::StaticDisplayText("&File", 0), "File");
    EXPECT_EQ(platform::ui::StaticDisplayText("A && B", SS_NOPREFIX), "A && B");
}

} // namespace
