// Trading days and hours, the close time offered for a period, the quick amounts, the trading
// parameters and the products table.

#include "dataset/ClientDataSet.h"
#include "dataset/FieldDef.h"
#include "trading/ProductTable.h"
#include "trading/TradingRules.h"

#include <gtest/gtest.h>

namespace {

FieldDef text(const char *name, int size)
{
    return {QString::fromLatin1(name), FieldType::String, size, {}, {}};
}

FieldDef whole(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Integer, 0, {}, {}};
}

// The text is parsed and then switched to UTC, keeping its clock fields, so each case reads as a
// UTC server time.
QDateTime at(const char *text)
{
    QDateTime clock = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    clock.setTimeSpec(Qt::UTC);
    return clock;
}

TEST(TradingTime, OpensMondayAtEightAndClosesSaturdayAtFour)
{
    const QString notTradingTime = QStringLiteral("非交易时间，不允许交易");
    const QString notTradingDay = QStringLiteral("非交易日，不允许交易");
    const struct {
        const char *clock;  // 2026-12-14 is a Monday
        std::optional<QString> refusal;
    } cases[] = {
        {"2026-12-13 12:00:00", notTradingDay},   // Sunday
        {"2026-12-14 07:59:59", notTradingTime},
        {"2026-12-14 08:00:00", std::nullopt},
        {"2026-12-16 03:00:00", std::nullopt},    // Wednesday night
        {"2026-12-18 23:59:59", std::nullopt},
        {"2026-12-19 03:59:59", std::nullopt},    // Saturday
        {"2026-12-19 04:00:00", notTradingTime},
    };
    // The edges are Monday 07:59:59 refused and 08:00:00 open, and Saturday 03:59:59 open and
    // 04:00:00 refused. Friday 23:59:59 is open, so trading runs through the nights between. A
    // Sunday is refused as a day rather than as an hour.
    for (const auto &c : cases)
        EXPECT_EQ(TradingTimeRefusal(at(c.clock)), c.refusal) << c.clock;
}

TEST(PeriodClose, CountsPeriodsFromMidnightAndNamesTheNextClose)
{
    const struct {
        int minutes;
        const char *clock;
        const char *text;
    } cases[] = {
        {5, "2026-12-16 10:07:30", "5分钟 [平单时间:12-16 10:10]         "},
        {5, "2026-12-16 10:10:00", "5分钟 [平单时间:12-16 10:15]         "},
        {60, "2026-12-16 23:30:00", "60分钟 [平单时间:12-17 00:00]         "},
        {7, "2026-12-16 23:58:00", "7分钟 [平单时间:12-17 00:02]         "},  // 206 periods reach past midnight
        {1, "2026-12-31 23:59:59", "1分钟 [平单时间:01-01 00:00]         "},
    };
    // Closes fall on multiples of the period counted from midnight, and a time exactly on one gets
    // the next. For 7 minutes at 23:58, 206 × 7 = 1442 minutes, which is 00:02 the next day. The
    // expected text includes the trailing spaces.
    for (const auto &c : cases)
        EXPECT_EQ(PeriodCloseText(c.minutes, at(c.clock)), QString::fromUtf8(c.text)) << c.minutes << " " << c.clock;
}

TEST(QuickAmounts, TakeFiveAmountsOrTheDefaults)
{
    const QStringList defaults = {"10", "50", "100", "500", "1000"};
    // Fewer than five amounts, or none, give the defaults, and more than five keep the first five.
    EXPECT_EQ(QuickAmountsFrom(QStringLiteral("1,2,3")), defaults);
    EXPECT_EQ(QuickAmountsFrom(QString()), defaults);
    EXPECT_EQ(QuickAmountsFrom(QStringLiteral("5,6,7,8,9")), QStringList({"5", "6", "7", "8", "9"}));
    EXPECT_EQ(QuickAmountsFrom(QStringLiteral("5,6,7,8,9,10")), QStringList({"5", "6", "7", "8", "9"}));
}

ClientDataSet parameterSet(const QList<std::pair<QString, QString>> &rows)
{
    // Rows have id, name and value columns, and only the id and value are read.
    ClientDataSet parameters;
    parameters.CreateDataSet({text("PID", 10), text("PName", 60), text("PValue", 100)});
    for (const auto &[id, value] : rows)
        parameters.AppendRecord({id, QStringLiteral("name"), value});
    return parameters;
}

TEST(TradingParameters, ReadsTheLimitsAndLeavesMissingOrUnreadableOnesAtZero)
{
    ClientDataSet full = parameterSet({{"1017", "10"}, {"1021", "5000"}, {"1022", "20000.5"}, {"1023", " 10 "},
                                       {"1047", "100.123456"}});
    // Each id maps to one limit: 1017 max open orders, 1021 max order amount, 1022 max open
    // amount, 1023 min order amount (spaces trimmed), and 1047 default amount, which is rounded to
    // four decimals (100.123456 gives 100.1235).
    const TradingParameters limits = TradingParameters::From(full);
    EXPECT_EQ(limits.MaxOpenOrders, 10);
    EXPECT_DOUBLE_EQ(limits.MaxOrderAmount, 5000);
    EXPECT_DOUBLE_EQ(limits.MaxOpenAmount, 20000.5);
    EXPECT_DOUBLE_EQ(limits.MinOrderAmount, 10);
    EXPECT_DOUBLE_EQ(limits.DefaultOrderAmount, 100.1235) << "a currency value keeps four decimals";

    // Values that are not readable ("lots", "inf") and ids that are not listed leave their limits
    // at zero.
    ClientDataSet partial = parameterSet({{"1021", "lots"}, {"1022", "inf"}});
    const TradingParameters none = TradingParameters::From(partial);
    EXPECT_EQ(none.MaxOpenOrders, 0);
    EXPECT_EQ(none.MaxOrderAmount, 0);
    EXPECT_EQ(none.MaxOpenAmount, 0);
    EXPECT_EQ(none.DefaultOrderAmount, 0);

    ClientDataSet closed;
    // A dataset that was never created gives all-zero limits instead of failing.
    EXPECT_EQ(TradingParameters::From(closed).MaxOpenOrders, 0);
}

TEST(ProductTable, ListsProductsInOrderAndFindsFeedSymbols)
{
    ClientDataSet products;
    products.CreateDataSet({whole("symbol"), text("sname", 30), text("dsymbol", 10), whole("digit")});
    products.AppendRecord({7, QStringLiteral("黄金"), QStringLiteral("XAUUSD"), 2});
    products.AppendRecord({3, QStringLiteral("白银"), QStringLiteral("XAGUSD"), 3});
    products.AppendRecord({7, QStringLiteral("黄金二"), QStringLiteral("XAU2"), 2});
    products.SetRecNo(2);

    // Products keep the dataset's order, duplicate numbers included, and FeedSymbolOf takes the
    // first row with that number. Reading moves the record pointer and then puts it back.
    const ProductTable table = ProductTable::From(products);
    ASSERT_EQ(table.aProducts().size(), 3);
    EXPECT_EQ(table.aProducts()[1].sname, QStringLiteral("白银"));
    EXPECT_EQ(table.aProducts()[1].digit, 3);
    EXPECT_EQ(table.FeedSymbolOf(7), QStringLiteral("XAUUSD")) << "the first product of that number";
    EXPECT_EQ(table.FeedSymbolOf(3), QStringLiteral("XAGUSD"));
    EXPECT_EQ(table.FeedSymbolOf(99), QString());
    EXPECT_EQ(products.RecNo(), 2) << "the dataset keeps its position";
}

}  // namespace
