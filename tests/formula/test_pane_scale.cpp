// The vertical scale of a pane: its ends over the visible values with the pane's adjustments,
// where a value lands, and how many parts the value axis shows.

#include "formula/PaneScale.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks PaneScale: the ends it sets from the visible values and the pane's adjustments once
// Finish runs after Include, the row YOf gives a value between the plot's floor and top, how many
// parts ValueAxisParts allows, and how AxisFormat picks a printf pattern and divisor from the
// maximum's length and the digits.
struct ScaleCase {
    const char *what;
    PaneScale::Adjustments adjustments;
    std::vector<double> values;
    double max;
    double min;
};

TEST(PaneScaleTest, TheEndsFollowTheValuesAndThePanesAdjustments)
{
    // kNoValue is skipped, and the maximum is raised by 1.0005. The first flag lets a stick pull
    // the minimum down to -0.001. The second lowers the minimum by 0.5% from the reference price,
    // or from the smallest value when there is none.
    const ScaleCase cases[] = {
        {"plain", {}, {10, 12, kNoValue, 11}, 12 * 1.0005, 10},
        {"a stick reaches down to 0, just below it", {true, false, kNoValue}, {10, 12}, 12 * 1.0005, -0.001},
        {"a stick below 0 keeps its minimum", {true, false, kNoValue}, {-3, 12}, 12 * 1.0005, -3},
        {"intraday price pane from the reference price", {false, true, 100}, {101, 102}, 102 * 1.0005, 100 * 0.995},
        {"intraday without a reference price", {false, true, kNoValue}, {101, 102}, 102 * 1.0005, 101 * 0.995},
        {"all zero", {}, {0, 0}, 0, -0.001},
        {"a maximum below a ten-thousandth is 0", {}, {0.00005, -2}, 0, -2},
    };
    for (const ScaleCase &c : cases) {
        // Each case builds a fresh scale, and Finish applies the adjustments only after every
        // value has been included.
        PaneScale scale(c.adjustments);
        scale.Include(c.values);
        scale.Finish();
        EXPECT_DOUBLE_EQ(scale.Max, c.max) << c.what;
        EXPECT_DOUBLE_EQ(scale.Min, c.min) << c.what;
    }
}

TEST(PaneScaleTest, ValuesLandBetweenThePlotsFloorAndTop)
{
    PaneScale scale({});
    scale.Max = 110;
    scale.Min = 10;
    // A pane 200 high, an 18-pixel bottom margin, a plot 150 high.
    EXPECT_EQ(scale.YOf(10, 200, 18, 150), 182);
    EXPECT_EQ(scale.YOf(110, 200, 18, 150), 32);
    EXPECT_EQ(scale.YOf(60, 200, 18, 150), 107);
    // 60.9 is 76.35 rows above the floor; truncated to 76, that gives row 106.
    EXPECT_EQ(scale.YOf(60.9, 200, 18, 150), 106) << "the offset is truncated";
    EXPECT_LT(scale.YOf(kNoValue * -1e300, 200, 18, 150), -900000) << "far outside, still a number";

    PaneScale flat({});
    flat.Max = flat.Min = 5;
    // With Max equal to Min there is no range to divide by, and the value goes to the floor row.
    EXPECT_EQ(flat.YOf(5, 200, 18, 150), 182) << "a scale without range puts values on the floor";
}

TEST(PaneScaleTest, TheValueAxisHasAPartPer35PixelsOrPerTextLine)
{
    // 350 / 35 = 10 and 200 / 35 = 5, truncated.
    EXPECT_EQ(ValueAxisParts(350, 14), 10);
    EXPECT_EQ(ValueAxisParts(200, 14), 5);
    EXPECT_EQ(ValueAxisParts(34, 14), 2);   // 34 / (14 + 6) + 1
    EXPECT_EQ(ValueAxisParts(0, 14), 1);
    EXPECT_EQ(ValueAxisParts(34, 1), 5);    // 34 / 7 + 1, below the cap of eight
}

TEST(AxisFormatTest, TheFormatFollowsTheMaximumsLengthAndTheDigits)
{
    struct Case {
        double max;
        int digits;
        const char *format;
        double divisor;
    };
    const Case cases[] = {
        {3500.25, 2, "%4.2f", 1},
        {123456.5, 2, "%7.2f", 1},
        {1.25, 3, "%1.3f", 1},
        {12345678.9, 2, "%7.2f", 10},
        {-1234.0, 1, "%5.1f", 1},            // the minus sign counts: five characters
        {123456789012.0, 2, "%7.2f", 100000},
        {1234567890123.0, 4, "%8.2f", 1},    // thirteen characters and more
    };
    for (const Case &c : cases) {
        const AxisFormat format = AxisFormat::For(c.max, c.digits);
        EXPECT_EQ(format.format, QString::fromLatin1(c.format)) << c.max;
        // The divisor grows with the maximum's length until thirteen characters, where it is 1
        // again and the pattern widens.
        EXPECT_DOUBLE_EQ(format.divisor, c.divisor) << c.max;
    }
}

TEST(AxisFormatTest, LabelsShowTheSizeDividedAndTheBoxTheDivisor)
{
    const AxisFormat price = AxisFormat::For(1853.8, 2);
    EXPECT_EQ(price.Label(1853.8), QStringLiteral("1853.80"));
    EXPECT_EQ(price.Label(-2.5), QStringLiteral("-2.50")) << "values below zero keep their sign";
    EXPECT_EQ(price.DivisorText(), QStringLiteral("×1"));

    const AxisFormat volume = AxisFormat::For(12345678.9, 0);
    EXPECT_EQ(volume.Label(12345678.9), QStringLiteral("1234568"));
    EXPECT_EQ(volume.DivisorText(), QStringLiteral("×10"));
    EXPECT_EQ(AxisFormat::For(123456789012.0, 0).DivisorText(), QStringLiteral("×10万"));
}

}  // namespace
