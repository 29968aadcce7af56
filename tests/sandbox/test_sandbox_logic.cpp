// The sandbox's own rules without a server: when an order closes and how prices walk.

#include "sandbox/OrderDesk.h"
#include "sandbox/PriceWalk.h"
#include "sandbox/SandboxClock.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Seconds since the epoch for a UTC time within one fixed month, so a case can cross midnight by
// changing the day.
qint64 Seconds(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second), Qt::UTC).toSecsSinceEpoch();
}

TEST(OrderCloseTime, IsTheNextPeriodBoundaryCountedFromMidnight)
{
    struct Case {
        qint64 open;
        int minutes;
        qint64 close;
    };
    // Closes fall on multiples of the period counted from the open's midnight, always after the
    // open. 10:07:30 with 5 minutes closes at 10:10. Opening exactly at 10:10 gives 10:15. With 7
    // minutes, 23:58 lies past the day's last boundary at 23:55, so the close is 23:55 + 7 = 00:02
    // the next day, not 00:07.
    const Case cases[] = {
        {Seconds(16, 10, 7, 30), 5, Seconds(16, 10, 10)},
        {Seconds(16, 10, 10), 5, Seconds(16, 10, 15)},
        {Seconds(16, 10, 10, 59), 5, Seconds(16, 10, 15)},
        {Seconds(16, 23, 30), 60, Seconds(17, 0, 0)},
        {Seconds(16, 0, 0), 1, Seconds(16, 0, 1)},
        {Seconds(16, 23, 50), 7, Seconds(16, 23, 55)},  // 7 does not divide the day: still from midnight
        {Seconds(16, 23, 58), 7, Seconds(17, 0, 2)},
    };
    for (const Case &expected : cases)
        EXPECT_EQ(OrderDesk::closeTimeFor(expected.open, expected.minutes), expected.close)
            << qPrintable(SandboxClock::fromSeconds(expected.open).toString()) << " + " << expected.minutes;
}

TEST(PriceWalk, IsAFunctionOfSeedProductAndSecond)
{
    // The same seed, product and second give the same price. Changing the seed or the product
    // gives another.
    const PriceWalk walk(42);
    const qint64 second = Seconds(16, 10, 0);
    EXPECT_EQ(walk.price(1, second, 1850, 0.01, 2), PriceWalk(42).price(1, second, 1850, 0.01, 2));
    EXPECT_NE(walk.price(1, second, 1850, 0.01, 2), PriceWalk(43).price(1, second, 1850, 0.01, 2));
    EXPECT_NE(walk.price(1, second, 1850, 0.01, 2), walk.price(2, second, 1850, 0.01, 2));
    const double price = walk.price(3, second, 1.085, 0.004, 5);
    // With 5 as the last argument, the price equals itself rounded to five decimals.
    EXPECT_DOUBLE_EQ(price, std::round(price * 1e5) / 1e5) << "rounded to the product's digits";
}

TEST(PriceWalk, MovesLittleFromSecondToSecondAndStaysNearItsBase)
{
    const PriceWalk walk(7);
    double lowest = 1e9;
    double highest = 0;
    double largestStep = 0;
    double previous = walk.price(1, Seconds(1, 0, 0), 1850, 0.01, 2);
    // Takes a price every 17 seconds for seven days, tracking the lowest, the highest and the
    // largest change between samples.
    for (qint64 second = Seconds(1, 0, 0) + 1; second < Seconds(1, 0, 0) + 7 * 86400; second += 17) {
        const double price = walk.price(1, second, 1850, 0.01, 2);
        lowest = std::min(lowest, price);
        highest = std::max(highest, price);
        largestStep = std::max(largestStep, std::abs(price - previous));
        previous = price;
    }
    // With base 1850, the week's range must exceed 1.85 and highest/lowest must stay under 1.2. No
    // 17-second step may reach 9.25.
    EXPECT_GT(highest - lowest, 1850 * 0.001) << "it moves";
    EXPECT_LT(highest / lowest, 1.2) << "a week stays within a plausible range";
    EXPECT_LT(largestStep, 1850 * 0.005) << "no jumps between nearby seconds";
}

}  // namespace
