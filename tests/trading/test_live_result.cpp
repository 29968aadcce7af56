// An open order's live result, the price direction, and the refresher thread against the sandbox.

#include "dataset/ClientDataSet.h"
#include "marketdata/TickStore.h"
#include "sandbox/SandboxSeed.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/EventWait.h"
#include "trading/LiveResult.h"
#include "trading/UFixAdv.h"

#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace {

TEST(LiveResult, AnOrderWinsItsGainLosesItsAmountOrStandsAtZero)
{
    // All cases use an open price of 1.3000, a gain of 80 and an amount of 100. 买涨 wins 80 above
    // the open price, and 买跌 wins it below. "1.30" equals "1.3000", so prices are compared as
    // numbers, not text.
    const struct {
        const char *direction;
        const char *price;
        const char *result;
    } cases[] = {
        {"买涨", "1.3001", "80"}, {"买涨", "1.3000", "0"}, {"买涨", "1.2999", "-100"},
        {"买跌", "1.3001", "-100"}, {"买跌", "1.30", "0"}, {"买跌", "1.2999", "80"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(LiveProfitText(QString::fromUtf8(c.direction), QString::fromLatin1(c.price), QStringLiteral("1.3000"),
                                 QStringLiteral("80"), QStringLiteral("100")),
                  QString::fromLatin1(c.result))
            << c.direction << " at " << c.price;
    }
    // An empty current price throws instead of giving a result.
    EXPECT_THROW(LiveProfitText(QStringLiteral("买涨"), QString(), QStringLiteral("1.3"), QStringLiteral("80"),
                                QStringLiteral("100")),
                 std::invalid_argument);
}

TEST(LiveResult, PricesShowTheirProductsDecimals)
{
    // Digits pad or round the price, so 23.6254 with 3 digits shows 23.625. Without digits the
    // text is kept as it is, and text that is not a number stays unchanged.
    const struct {
        const char *price;
        std::optional<int> digits;
        const char *shown;
    } cases[] = {
        {"1853.8", 2, "1853.80"}, {"1.0833", 5, "1.08330"}, {"23.6254", 3, "23.625"},
        {"80", 0, "80"},          {"1853.8", std::nullopt, "1853.8"}, {"n/a", 2, "n/a"},
    };
    for (const auto &each : cases)
        EXPECT_EQ(PriceText(QString::fromLatin1(each.price), each.digits), QString::fromLatin1(each.shown)) << each.price;
}

TEST(LiveResult, TheArrowPointsTheWayThePriceWent)
{
    EXPECT_EQ(PriceArrow(1.30, 1.31), QStringLiteral("▲"));
    EXPECT_EQ(PriceArrow(1.31, 1.30), QStringLiteral("▼"));
    // Equal prices point up.
    EXPECT_EQ(PriceArrow(1.30, 1.30), QStringLiteral("▲"));
}

TEST(LiveResult, NameValueLinesBecomeATableKeepingTheFirstOfEachName)
{
    // The blank line and the line without "=" are skipped, and the second XAUUSD line is ignored.
    const QHash<QString, QString> table = NameValueTable(QStringLiteral("XAUUSD=1850.12\nEURUSD=1.08\n\nbroken\nXAUUSD=9\n"));
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.value(QStringLiteral("XAUUSD")), QStringLiteral("1850.12"));
}

// The refresher with a logged-in data module and the products' tick store.
class Refresher : public testing::Test {
protected:
    void SetUp() override
    {
        // Points the system info at the sandbox before logging in; the tick store is built from
        // the product set, which the login loads.
        PointSysInfoAt(sandbox, 0);
        ASSERT_TRUE(dm.login(demo::kRealUser, demo::kPassword, false, [](const QString &) {}).ok);
        store.CreateTempTickTSL(dm.CDSProduct);
    }
    void TearDown() override { dm.logout(); }

    TFixAdv::Hooks countingHooks()
    {
        TFixAdv::Hooks hooks;
        // The hooks run on the refresher's thread, so what they store is guarded by lock. The
        // counters are atomic so WaitUntil can read them without the lock.
        hooks.refresh = [this](const QHash<QString, QString> &prices) {
            QMutexLocker locker(&lock);
            lastPrices = prices;
            ++passes;
        };
        // The orders are kept as their Data bytes, to be rebuilt in the test.
        hooks.reloaded = [this](ClientDataSet orders, const QByteArray &account) {
            QMutexLocker locker(&lock);
            reloadedOrders = orders.Data();
            reloadedAccount = account;
            ++reloads;
        };
        return hooks;
    }

    RunningSandbox sandbox;
    TDM dm;
    TickStore store;
    QMutex lock;
    QHash<QString, QString> lastPrices;
    QByteArray reloadedOrders;
    QByteArray reloadedAccount;
    std::atomic_int passes = 0;
    std::atomic_int reloads = 0;
};

TEST_F(Refresher, PassesCarryEachProductsLatestPriceByName)
{
    store.AddLiveTick("XAUUSD", "1", "1851.25");
    // The tick is stored under the code XAUUSD, but the pass reports it under the product's name
    // 黄金. The clock returns 0, so no close time is due.
    TFixAdv refresher(dm, store, countingHooks(), [] { return qint64(0); });
    ASSERT_TRUE(WaitUntil([&] { return passes > 0; }));
    QMutexLocker locker(&lock);
    EXPECT_EQ(lastPrices.value(QStringLiteral("黄金")), QStringLiteral("1851.25"));
    EXPECT_EQ(reloads, 0) << "nothing due, nothing asked";
}

TEST_F(Refresher, AnOrderDueThisSecondReloadsOrdersAndAccount)
{
    TFixAdv refresher(dm, store, countingHooks(), [] { return qint64(1000); });
    // With the clock at 1000, the close time 1000 is due this second and 5000 is not, so one
    // reload is enough to pass.
    refresher.SetCloseTimes({5000, 1000});
    ASSERT_TRUE(WaitUntil([&] { return reloads > 0; }));
    QMutexLocker locker(&lock);
    ClientDataSet account;
    account.SetData(reloadedAccount);
    EXPECT_EQ(account.RecordCount(), 1);
    EXPECT_EQ(account.FieldByName(QStringLiteral("userid")).AsString(), demo::kRealUser);
    ClientDataSet orders;
    orders.SetData(reloadedOrders);
    EXPECT_TRUE(orders.Active());
}

TEST_F(Refresher, TheRefreshActionReloadsWithNothingDue)
{
    TFixAdv refresher(dm, store, countingHooks(), [] { return qint64(1000); });
    refresher.SetCloseTimes({5000});
    // Two passes without a due close time produce no reload; only RequestReload triggers one.
    ASSERT_TRUE(WaitUntil([&] { return passes > 1; }));
    EXPECT_EQ(reloads, 0);
    refresher.RequestReload();
    EXPECT_TRUE(WaitUntil([&] { return reloads == 1; }));
}

}  // namespace
