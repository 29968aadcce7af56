// How every grid shows an order's result: its text and its colour, which follow the rounded text.

#include "trading/ResultFormat.h"

#include <gtest/gtest.h>

namespace {

// Expected colours for a result that rounds to a gain, to no cents, or to a loss; every case below
// is compared against one of these exactly.
const QColor kGain(255, 0, 0);
const QColor kNone(255, 128, 64);
const QColor kLoss(104, 180, 255);

// The name becomes the suffix of each instantiated test's name, so it has to be unique within the
// table and a valid identifier.
struct ResultCase {
    const char *name;
    double result;
    const char *text;
    QColor colour;
};

class ShownResult : public testing::TestWithParam<ResultCase> {};

TEST_P(ShownResult, HasItsTextAndColour)
{
    EXPECT_EQ(ResultText(GetParam().result), QString::fromLatin1(GetParam().text));
    // The colour follows the rounded text rather than the raw value, so -0.004 shows "0.00" and
    // gets kNone, while -0.006 rounds to "-0.01" and gets kLoss.
    EXPECT_EQ(ResultColour(GetParam().result), GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Table, ShownResult,
                         testing::Values(ResultCase{"Won", 8, "+8.00", kGain},
                                         ResultCase{"WonWithCents", 80.5, "+80.50", kGain},
                                         ResultCase{"Lost", -100, "-100.00", kLoss},
                                         ResultCase{"None", 0, "0.00", kNone},
                                         ResultCase{"NegativeZero", -0.0, "0.00", kNone},
                                         ResultCase{"RoundsUpToTheNextCent", 7.996, "+8.00", kGain},
                                         ResultCase{"RoundsDownToNone", 0.004, "0.00", kNone},
                                         ResultCase{"ALossThatRoundsToNoneHasNoSign", -0.004, "0.00", kNone},
                                         ResultCase{"ALossOfACent", -0.006, "-0.01", kLoss},
                                         ResultCase{"Large", 1234567.891, "+1234567.89", kGain}),
                         [](const testing::TestParamInfo<ResultCase> &param) { return std::string(param.param.name); });

}  // namespace
