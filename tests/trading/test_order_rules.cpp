// The order window's rules: quick amounts, typed amounts, the expected gain and the limits an
// order must keep, in their order.

#include "shell/ULanguage.h"
#include "tests/support/TestPaths.h"
#include "trading/ConnectionStatus.h"
#include "trading/OrderRules.h"

#include <gtest/gtest.h>

namespace {

// Each test loads the Simplified Chinese pack into the global Language and deletes it afterwards,
// so the expected warnings built with LanguageText match the text the rules produce.
class OrderRules : public testing::Test {
protected:
    void SetUp() override { Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg"))); }
    void TearDown() override
    {
        delete Language;
        Language = nullptr;
    }
};

TEST_F(OrderRules, QuickAmountsAreOfferedUpToTheLargestOrder)
{
    // With a largest order of 1000, the limit itself is still offered and only amounts above it
    // are hidden.
    EXPECT_TRUE(QuickAmountOffered(QStringLiteral("500"), 1000));
    EXPECT_TRUE(QuickAmountOffered(QStringLiteral("1000"), 1000));
    EXPECT_FALSE(QuickAmountOffered(QStringLiteral("2000"), 1000));
    EXPECT_TRUE(QuickAmountOffered(QStringLiteral("2000"), 0)) << "no limit offers them all";

    // A quick button adds its amount (10 + 50 = 60), while the "0" button sets the amount to 0.
    EXPECT_EQ(AmountAfterQuickButton(10, QStringLiteral("50")), 60);
    EXPECT_EQ(AmountAfterQuickButton(60, QStringLiteral("0")), 0);
    EXPECT_EQ(ExpectedGainText(80, 100), QStringLiteral("80"));
    // The gain is amount times rate over 100: 75 × 33 / 100 = 24.75. A whole result such as 80
    // prints without decimals.
    EXPECT_EQ(ExpectedGainText(75, 33), QStringLiteral("24.75"));
    // Large whole numbers are written out in full, with no exponent.
    EXPECT_EQ(ShortestDecimal(1000000), QStringLiteral("1000000"));
}

// The wheel over an amount walks the offered quick amounts in order, whatever order the
// settings list them in, from any amount typed between them.
TEST_F(OrderRules, TheWheelStepsThroughTheOfferedQuickAmounts)
{
    const QStringList quick = {"100", "20", "50", "0", "2000", "500"};
    struct Case {
        double amount;
        bool up;
        std::optional<double> expected;
    };
    // The listed 0 is not stepped to, so from 20 going down nothing is returned. From 0 going up,
    // the wheel reaches 20. From 5000 going down, it reaches 500, the largest offered amount below
    // it.
    const Case cases[] = {
        {20, true, 50},  {50, true, 100},  {75, true, 100}, {75, false, 50},  {0, true, 20},
        {20, false, std::nullopt},          {500, true, std::nullopt} /* 2000 is above the largest order */,
        {5000, false, 500},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AmountAfterWheel(c.amount, quick, 1000, c.up), c.expected) << c.amount << (c.up ? " up" : " down");
    EXPECT_EQ(AmountAfterWheel(500, quick, 0, true), 2000) << "no largest order offers them all";
}

TEST_F(OrderRules, ATypedAmountStaysWithinBalanceAndBonus)
{
    // 400 against 350 available is flagged and corrected to 350. A negative amount is corrected to
    // 0 without being flagged. An amount exactly equal to what is available needs no correction.
    const TypedAmount above = CheckTypedAmount(400, 350);
    EXPECT_TRUE(above.aboveAvailable);
    EXPECT_EQ(above.corrected, 350);
    EXPECT_EQ(CheckTypedAmount(400, 350.75).corrected, 350) << "the whole part of what is there";
    EXPECT_EQ(CheckTypedAmount(-5, 350).corrected, 0);
    EXPECT_FALSE(CheckTypedAmount(-5, 350).aboveAvailable);
    EXPECT_FALSE(CheckTypedAmount(350, 350).corrected);
}

TEST_F(OrderRules, KeystrokesLeaveTheStartOfANumberNoLargerThanTheLargestOrder)
{
    // Partial inputs such as "", "-", "." and "12." are allowed while typing. Letters, a second
    // point and an exponent are refused. A largest order of 0 lifts the upper bound, so 99999
    // passes.
    const struct {
        const char *text;
        double largest;
        bool typable;
    } cases[] = {
        {"", 5000, true},      {"-", 5000, true},     {".", 5000, true},        {"12.", 5000, true},
        {"5000", 5000, true},  {"5000.5", 5000, false}, {"50001", 5000, false}, {"99999", 0, true},
        {"1a", 5000, false},   {"1.2.3", 5000, false}, {"1e3", 5000, false},    {"-20", 5000, true},
    };
    for (const auto &each : cases)
        EXPECT_EQ(TypableAmount(QString::fromLatin1(each.text), each.largest), each.typable) << each.text;
}

TEST_F(OrderRules, TheChecksRunInTheirOrderAndTheFirstFailingOneSpeaks)
{
    TradingParameters limits;
    limits.MaxOrderAmount = 1000;
    limits.MinOrderAmount = 10;
    limits.MaxOpenAmount = 20000;
    limits.MaxOpenOrders = 3;
    const QString period = QStringLiteral("5分钟");
    // Amounts that are not whole numbers are refused with an empty warning. A zero amount is
    // refused with text 1008, ahead of the open-order limits it would also break, and a missing
    // period with 1009. An amount of 1500 is corrected to 1000 and 5 to 10. An open total of 19950
    // + 100 = 20050 passes the 20000 cap and is refused. Three open orders already reach the limit
    // of 3. With 19900 + 100 = 20000 and 2 orders the order passes, so both limits include their
    // bound.
    const struct {
        const char *amount;
        QString period;
        OpenOrders open;
        std::optional<QString> warning;
        std::optional<double> correctedAmount;
    } cases[] = {
        {"abc", period, {}, QString(), std::nullopt},  // refused without a word
        {"10.5", period, {}, QString(), std::nullopt},
        {"0", QString(), {5, 50000}, LanguageText(1008), std::nullopt},  // before any limit
        {" 100 ", QString(), {}, LanguageText(1009), std::nullopt},
        {"1500", period, {}, LanguageText(1010) + "1000", 1000},
        {"5", period, {}, LanguageText(1011) + "10", 10},
        {"100", period, {1, 19950}, LanguageText(1012) + "20000" + LanguageText(1014), std::nullopt},
        {"100", period, {3, 300}, LanguageText(1013) + "3" + LanguageText(1014), std::nullopt},
        {"100", period, {2, 19900}, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<OrderRefusal> refusal = CheckOrder(QString::fromLatin1(c.amount), c.period, limits, c.open);
        ASSERT_EQ(refusal.has_value(), c.warning.has_value()) << c.amount;
        if (!refusal)
            continue;
        EXPECT_EQ(refusal->warning, *c.warning) << c.amount;
        EXPECT_EQ(refusal->amount, c.correctedAmount) << c.amount;
    }
    EXPECT_FALSE(LanguageText(1008).isEmpty());
    EXPECT_FALSE(CheckOrder(QStringLiteral("1000000"), period, TradingParameters{}, {50, 1e9})) << "0 means no limit";
}

TEST_F(OrderRules, TheStatusBarTellsTheSessionAndTheAgeOfTheLastTick)
{
    // When the session is not logged in, only the session part shows. When the feed's first flag
    // is false, nothing follows the session part. When the second flag is false, the reconnecting
    // text shows and the age is ignored. A missing age prints as a dash.
    const struct {
        SessionState session;
        FeedState feed;
        const char *expected;
    } cases[] = {
        {SessionState::None, {true, true, 3}, "会话：未登录"},
        {SessionState::LoggedIn, {false, false, std::nullopt}, "会话：已登录"},
        {SessionState::LoggedIn, {true, true, 3}, "会话：已登录  行情：最新报价 3 秒前"},
        {SessionState::LoggedIn, {true, true, std::nullopt}, "会话：已登录  行情：最新报价 - 秒前"},
        {SessionState::LoggedIn, {true, false, 75}, "会话：已登录  行情：已中断，正在重连"},
        {SessionState::Reconnecting, {true, true, 12}, "会话：网络中断，正在重新登录…  行情：最新报价 12 秒前"},
    };
    for (const auto &each : cases)
        EXPECT_EQ(ConnectionStatusText(each.session, each.feed), QString::fromUtf8(each.expected)) << each.expected;
}

}  // namespace
