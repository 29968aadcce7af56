// Finding an order the terminal sent among the orders the server lists: by product, direction,
// amount and period, opened near the time it left, newest first, each listed order found once.

#include "dataset/ClientDataSet.h"
#include "dataset/FieldDef.h"
#include "trading/SentOrders.h"

#include <gtest/gtest.h>

namespace {

// Only String fields use `size`; the last two members of the definition are left empty.
FieldDef field(const char *name, FieldType type, int size = 0)
{
    return {QString::fromLatin1(name), type, size, {}, {}};
}

// All times fall on one fixed day in UTC, so the comparisons do not depend on the machine's time
// zone.
QDateTime at(const char *time)
{
    return QDateTime(QDate(2026, 12, 16), QTime::fromString(QString::fromLatin1(time), QStringLiteral("HH:mm:ss")), Qt::UTC);
}

// The open orders as the server lists them.
class ListedOrders : public testing::Test {
protected:
    void SetUp() override
    {
        orders.CreateDataSet({field("billid", FieldType::Integer), field("itypeName", FieldType::String, 10),
                              field("SymbolName", FieldType::String, 30), field("amount", FieldType::Float),
                              field("openprice", FieldType::Float), field("Dtopen", FieldType::DateTime),
                              field("Dtclose", FieldType::DateTime), field("FrameData", FieldType::Integer)});
    }
    // Rows are listed in the server's column order. The open price is 1850.25 plus the billid, so
    // the price identifies the row (billid 2 gives 1852.25). The close time is the open time plus
    // `minutes`, and FrameData holds the period in minutes.
    void list(int billid, const char *direction, const char *product, double amount, const char *opened, int minutes)
    {
        orders.AppendRecord({billid, QString::fromUtf8(direction), QString::fromUtf8(product), amount, 1850.25 + billid,
                             at(opened), at(opened).addSecs(minutes * 60), minutes});
    }

    ClientDataSet orders;
    // The four numbers are product 1, a 5-minute period, direction 1 (买涨) and amount 100, and the
    // order left at 10:00:00. Rows are matched against these.
    const SentOrder goldUp{{1, 5, 1, 100}, QStringLiteral("黄金"), at("10:00:00")};
};

TEST_F(ListedOrders, FindTheNewestMatchOpenedNearTheSendingNotTakenBefore)
{
    list(1, "买涨", "黄金", 100, "10:00:01", 5);
    list(2, "买涨", "黄金", 100, "10:00:02", 5);
    list(3, "买跌", "黄金", 100, "10:00:02", 5);  // the other direction
    list(4, "买涨", "白银", 100, "10:00:02", 5);  // another product
    list(5, "买涨", "黄金", 150, "10:00:02", 5);  // another amount
    list(6, "买涨", "黄金", 100, "10:00:02", 15); // another period
    list(7, "买涨", "黄金", 100, "09:58:59", 5);  // before the order left, more than the clocks differ
    list(8, "买涨", "黄金", 100, "10:05:01", 5);  // too long after

    // Only rows 1 and 2 match on every field and on time. Row 2 opened later, so it is taken, and
    // its close time is 10:00:02 plus five minutes.
    const std::optional<ListedOrder> newest = FindListedOrder(orders, goldUp, {});
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->billid, 2);
    EXPECT_DOUBLE_EQ(newest->openPrice, 1852.25);
    EXPECT_EQ(newest->closes, at("10:05:02"));

    // The third argument holds the billids already matched to other sent orders. Excluding 2
    // leaves row 1, and excluding both leaves nothing.
    const std::optional<ListedOrder> next = FindListedOrder(orders, goldUp, {2});
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->billid, 1) << "an order found for another sent one is not found again";
    EXPECT_FALSE(FindListedOrder(orders, goldUp, {1, 2}).has_value());
}

TEST_F(ListedOrders, AListWithoutTheOrderOrNotReadHoldsNone)
{
    EXPECT_FALSE(FindListedOrder(orders, goldUp, {}).has_value()) << "an empty list";
    // A dataset that was never created has no fields at all. It yields no match rather than an
    // error.
    ClientDataSet notRead;
    EXPECT_FALSE(FindListedOrder(notRead, goldUp, {}).has_value());
    ClientDataSet withoutPeriods;
    withoutPeriods.CreateDataSet({field("billid", FieldType::Integer), field("SymbolName", FieldType::String, 30)});
    withoutPeriods.AppendRecord({1, QStringLiteral("黄金")});
    // A list that has a product column but no direction, amount or period columns is not matched
    // on the product alone.
    EXPECT_FALSE(FindListedOrder(withoutPeriods, goldUp, {}).has_value()) << "a list without an order's fields";
}

TEST(SentOrderText, NamesProductDirectionAmountAndPeriod)
{
    // The direction value 1 reads as 买涨 and 0 as 买跌. The amount is shown without trailing zeros
    // and the period in minutes.
    EXPECT_EQ(SentOrderText({{1, 5, 1, 100}, QStringLiteral("黄金"), {}}), QStringLiteral("黄金 买涨 100 (5分钟)"));
    EXPECT_EQ(SentOrderText({{2, 60, 0, 12.5}, QStringLiteral("白银"), {}}), QStringLiteral("白银 买跌 12.5 (60分钟)"));
}

}  // namespace
