// What the sandbox refuses and what it keeps: a session reaches only its own team, orders are
// checked before anything is taken, open orders, sessions and the clock survive a restart, and
// the registration and password saves take only what they may.

#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxSeed.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The first transport, named http here; every test in this file uses it alone.
const Transport &http = kTransports[0];

// Appends and posts one row per list, so all of them end up in a single delta. Each list holds, in
// order, the values for custid, symbol, FrameData, itype and amount.
QByteArray OrderDelta(SandboxClient &client, std::initializer_list<QVariantList> orders)
{
    ClientDataSet order = client.table("888800");
    for (const QVariantList &values : orders) {
        order.Append();
        order.FieldByName("custid").SetValue(values[0]);
        order.FieldByName("symbol").SetValue(values[1]);
        order.FieldByName("FrameData").SetValue(values[2]);
        order.FieldByName("itype").SetValue(values[3]);
        order.FieldByName("amount").SetValue(values[4]);
        order.Post();
    }
    return order.Delta();
}

TEST(SandboxRights, ASessionReachesOnlyItsOwnTeam)
{
    RunningSandbox sandbox;
    SandboxClient client(sandbox, http);
    // The final check shows this session's team is ZR1002 and ZR1004.
    ASSERT_TRUE(client.login(QStringLiteral("ZR1002"), demo::kPassword).Result);
    const QDateTime today = RunningSandbox::wednesdayMorning();
    // Puts DtStart and DtEnd, a 40-day window ending at wednesdayMorning, ahead of the given
    // params for the queries that need a period.
    const auto period = [&](Params params) {
        Params dated = MakeParams({{"DtStart", FieldType::DateTime, today.addDays(-40)}, {"DtEnd", FieldType::DateTime, today}});
        for (const Param &param : params)
            dated.CreateParam(param.dataType, param.name).value = param.value;
        return dated;
    };
    struct Case {
        const char *query;
        Params params;
        bool allowed;
    };
    // Ids 1002 and 1004 are allowed and 1001 and 2001 refused. The All key is checked the same way
    // as custid.
    const Case cases[] = {
        {"100222", MakeParams({{"custid", FieldType::Integer, 1001}}), false},
        {"100222", MakeParams({{"custid", FieldType::Integer, 1004}}), true},
        {"100212", MakeParams({{"CustID", FieldType::Integer, 1001}}), false},
        {"888Q07", period(MakeParams({{"All", FieldType::Integer, 1001}})), false},
        {"888Q07", period(MakeParams({{"custid", FieldType::Integer, 1004}})), true},
        {"888Q08", period(MakeParams({{"custid", FieldType::Integer, 2001}})), false},
        {"888Q08", period(MakeParams({{"All", FieldType::Integer, 1002}})), true},
    };
    for (const Case &expected : cases) {
        const SysCommProxy::GetSvrDataByIDResult result = client.query(expected.query, expected.params);
        EXPECT_EQ(result.Result, expected.allowed) << expected.query << " " << qPrintable(result.ErrMsg);
        // A refusal must carry a message and a null data list, so no rows come with the error.
        if (!expected.allowed) {
            EXPECT_FALSE(result.ErrMsg.isEmpty()) << expected.query;
            EXPECT_EQ(result.ADataList.metaType(), QMetaType::fromType<std::nullptr_t>()) << expected.query;
        }
    }
    EXPECT_EQ(client.table("100221").RecordCount(), 2) << "ZR1002 and ZR1004 below it";
}

TEST(SandboxRights, RequestsWithoutTheirOwnSessionAreRefusedClearly)
{
    RunningSandbox sandbox;
    SandboxClient owner(sandbox, http);
    SandboxClient stranger(sandbox, http);
    ASSERT_TRUE(owner.login(demo::kRealUser, demo::kPassword).Result);

    // The stranger's link has no login but sends the owner's guid. The server answers with its
    // invalid-session message, so the guid alone from another link is not accepted.
    const SysCommProxy::GetSvrDataByIDResult borrowed = stranger.link.sysComm().GetSvrDataByID(owner.guid(), "888Q03", QVariant::fromValue(nullptr));
    EXPECT_FALSE(borrowed.Result);
    EXPECT_EQ(borrowed.ErrMsg, QStringLiteral("会话无效，请重新登录"));

    // An unknown query id is refused with a message that names the id.
    const SysCommProxy::GetSvrDataByIDResult unknown = owner.query("999999");
    EXPECT_FALSE(unknown.Result);
    EXPECT_TRUE(unknown.ErrMsg.contains(QStringLiteral("999999"))) << qPrintable(unknown.ErrMsg);

    // A list of lists in place of Params cannot be read, and the message starts with the server's
    // fixed prefix for that.
    const SysCommProxy::GetSvrDataByIDResult badList =
        owner.link.sysComm().GetSvrDataByID(owner.guid(), "100222", QVariantList{QVariantList{1, 2}});
    EXPECT_FALSE(badList.Result);
    EXPECT_TRUE(badList.ErrMsg.startsWith(QStringLiteral("参数列表无法读取"))) << qPrintable(badList.ErrMsg);

    // After LogOut the same guid no longer answers queries.
    owner.link.sysLogin().LogOut(owner.guid());
    EXPECT_FALSE(owner.query("888Q03").Result) << "a logged-out session is gone";
}

class SandboxOrders : public testing::Test {
protected:
    // Every order test starts logged in as the real user. Among the cases, only orders for custid
    // 1001 pass the ownership check.
    void SetUp() override { ASSERT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result); }

    // Reads the current balance from the account query 888Q03.
    double balance() { return client.table("888Q03").FieldByName("balance").AsFloat(); }

    RunningSandbox sandbox;
    SandboxClient client{sandbox, http};
};

TEST_F(SandboxOrders, AnInvalidOrderIsRefusedAndNothingIsTaken)
{
    struct Case {
        QVariantList order;  // custid, symbol, minutes, direction, amount
        const char *refusal;
    };
    // Each case breaks one rule: zero amount, symbol 99, a 7-minute period, direction 3, an amount
    // above 5000, one below 10, and another customer's id. Each must bring its own message.
    const Case cases[] = {
        {{1001, 1, 5, 1, 0.0}, "交易金额必须大于 0"},
        {{1001, 99, 5, 1, 100.0}, "交易商品不存在"},
        {{1001, 1, 7, 1, 100.0}, "交易时段 7 分钟不可用"},
        {{1001, 1, 5, 3, 100.0}, "购买方向无效"},
        {{1001, 1, 5, 1, 6000.0}, "交易金额不能大于 5000"},
        {{1001, 1, 5, 1, 5.0}, "交易金额不能小于 10"},
        {{1002, 1, 5, 1, 100.0}, "只能为本账户下单"},
    };
    for (const Case &expected : cases) {
        const SysCommProxy::GetSvrDataByIDResult result = client.save("888802", OrderDelta(client, {expected.order}));
        EXPECT_FALSE(result.Result);
        EXPECT_EQ(result.ErrMsg, QString::fromUtf8(expected.refusal));
    }
    // Balance 50 plus bonus 20 gives 70 to spend. An order of 71 is refused, the balance stays at
    // 50 and no order is open.
    sandbox.run([](SandboxServer &server) { server.database().exec("UPDATE customers SET balance = 50, zsbalance = 20 WHERE custid = 1001"); });
    const SysCommProxy::GetSvrDataByIDResult poor = client.save("888802", OrderDelta(client, {{1001, 1, 5, 1, 71.0}}));
    EXPECT_EQ(poor.ErrMsg, QStringLiteral("余额不足"));
    EXPECT_DOUBLE_EQ(balance(), 50);
    EXPECT_EQ(client.table("888801").RecordCount(), 0);

    // 70 = 50 balance + 20 bonus, so both fall to exactly zero.
    ASSERT_TRUE(client.save("888802", OrderDelta(client, {{1001, 1, 5, 1, 70.0}})).Result) << "the bonus pays what the balance lacks";
    ClientDataSet account = client.table("888Q03");
    EXPECT_DOUBLE_EQ(account.FieldByName("balance").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(account.FieldByName("zsbalance").AsFloat(), 0);
}

TEST_F(SandboxOrders, TheOrdersOfOneDeltaAreTakenAllOrNone)
{
    // The second order has amount 0, so the whole delta is refused even though the first would
    // pass. No order is open and the seeded 50000 stays untouched.
    const SysCommProxy::GetSvrDataByIDResult refused = client.save("888802", OrderDelta(client, {{1001, 1, 5, 1, 100.0}, {1001, 1, 5, 0, 0.0}}));
    EXPECT_FALSE(refused.Result);
    EXPECT_EQ(client.table("888801").RecordCount(), 0);
    EXPECT_DOUBLE_EQ(balance(), 50000);

    // Both orders are valid, so 50000 − (100 + 200) = 49700 remains and two orders are open.
    ASSERT_TRUE(client.save("888802", OrderDelta(client, {{1001, 1, 5, 1, 100.0}, {1001, 2, 15, 0, 200.0}})).Result);
    EXPECT_EQ(client.table("888801").RecordCount(), 2);
    EXPECT_DOUBLE_EQ(balance(), 49700);
}

TEST(SandboxTradingHours, OrdersOutsideTradingHoursAreRefused)
{
    struct Case {
        QDateTime clock;
        const char *refusal;  // null: taken
    };
    // The cases walk through the week from this Sunday. Sunday is refused as a non-trading day,
    // Monday at 07:59 as outside trading hours. Monday 08:00 through Saturday 03:59 is accepted,
    // and Saturday 04:00 is refused again.
    const QDate sunday(2026, 12, 13);
    const Case cases[] = {
        {QDateTime(sunday, QTime(12, 0), Qt::UTC), "非交易日，不允许交易"},
        {QDateTime(sunday.addDays(1), QTime(7, 59), Qt::UTC), "非交易时间，不允许交易"},
        {QDateTime(sunday.addDays(1), QTime(8, 0), Qt::UTC), nullptr},
        {QDateTime(sunday.addDays(6), QTime(3, 59), Qt::UTC), nullptr},
        {QDateTime(sunday.addDays(6), QTime(4, 0), Qt::UTC), "非交易时间，不允许交易"},
    };
    for (const Case &expected : cases) {
        // Each case starts its own sandbox with its clock placed at the case's moment.
        RunningSandbox sandbox({}, expected.clock);
        SandboxClient client(sandbox, http);
        ASSERT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result);
        const SysCommProxy::GetSvrDataByIDResult result = client.save("888802", OrderDelta(client, {{1001, 1, 5, 1, 100.0}}));
        EXPECT_EQ(result.Result, expected.refusal == nullptr) << qPrintable(expected.clock.toString());
        if (expected.refusal) {
            EXPECT_EQ(result.ErrMsg, QString::fromUtf8(expected.refusal));
        }
    }
}

TEST(SandboxRestart, OpenOrdersAndSessionsOutliveTheServer)
{
    // The database file lives in a temporary folder, so the second sandbox can open what the first
    // one wrote.
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("zord.db"));
    {
        RunningSandbox sandbox(database);
        SandboxClient client(sandbox, http);
        ASSERT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result);
        // A 1-minute order of 1000 on symbol 3. Leaving the scope stops the server while the order
        // is still open.
        ASSERT_TRUE(client.save("888802", OrderDelta(client, {{1001, 3, 1, 0, 1000.0}})).Result);
    }
    // Reopens the same file, passing a null QDateTime as the clock argument.
    RunningSandbox restarted(database, QDateTime());
    SandboxClient client(restarted, http);
    ASSERT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result);
    ASSERT_EQ(client.table("888801").RecordCount(), 1) << "the order is still open";
    // Moving the clock 120 seconds passes the 1-minute close, so the order settles on the
    // restarted server.
    restarted.run([](SandboxServer &server) { server.advanceClock(120); });
    // History within a minute either side of wednesdayMorning must hold just this one order.
    ClientDataSet history = client.table("888Q01", MakeParams({{"DtStart", FieldType::DateTime, RunningSandbox::wednesdayMorning().addSecs(-60)},
                                                               {"DtEnd", FieldType::DateTime, RunningSandbox::wednesdayMorning().addSecs(60)},
                                                               {"Itype", FieldType::Integer, 2}}));
    ASSERT_EQ(history.RecordCount(), 1);
    const double profitLoss = history.FieldByName("Profitloss").AsFloat();
    // For a stake of 1000 the test accepts a result of 750, 0 or −1000. The balance must then be
    // 50000 plus that result.
    EXPECT_TRUE(profitLoss == 750 || profitLoss == 0 || profitLoss == -1000) << profitLoss;
    EXPECT_DOUBLE_EQ(client.table("888Q03").FieldByName("balance").AsFloat(), 50000 + profitLoss);
}

TEST(SandboxRestart, ASessionIsStillKnownAfterARestart)
{
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("zord.db"));
    // Held in a unique_ptr so reset can stop the server while the client and its link live on.
    auto sandbox = std::make_unique<RunningSandbox>(database);
    SandboxClient client(*sandbox, http);
    ASSERT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result);
    sandbox.reset();
    RunningSandbox restarted(database, QDateTime());
    // setchannel points the existing link at the restarted server's ports while keeping the guid
    // from the first login. A successful query shows the session came back from the file.
    client.link.setchannel(http.channelType, restarted.httpPort(), restarted.eventPort(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.table("888Q03").RecordCount(), 1);
}

// A new database's clock is placed anywhere, and its demo history (accounts, funds flow,
// broadcasts) lies just behind it, so that a restart finds no record ahead of its clock.
TEST(SandboxClockStart, ANewDatabasesHistoryLiesJustBehindItsPlacedClock)
{
    // Three placements years apart. For each, the seeded history must end no later than the clock
    // and no earlier than two days before it.
    const QDateTime placements[] = {RunningSandbox::wednesdayMorning(), QDateTime(QDate(2020, 1, 6), QTime(10, 0), Qt::UTC),
                                    QDateTime(QDate(2031, 3, 3), QTime(10, 0), Qt::UTC)};
    for (const QDateTime &placed : placements) {
        RunningSandbox sandbox({}, placed);
        sandbox.run([&](SandboxServer &server) {
            // now and latest are compared in the same seconds, so the check is latest within [now
            // − 172800, now].
            const qint64 now = server.clock().nowSeconds();
            const qint64 latest = server.database().latestRecordedSecond();
            EXPECT_EQ(server.clock().now().date(), placed.date());
            EXPECT_LE(latest, now) << qPrintable(placed.toString());
            EXPECT_GE(latest, now - 2 * 86400) << qPrintable(placed.toString());
        });
    }
}

class SandboxClockRestart : public testing::Test {
protected:
    // Opens an order on the server and returns when it opened, in clock seconds.
    qint64 openOrder(RunningSandbox &sandbox)
    {
        SandboxClient client(sandbox, http);
        EXPECT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result);
        EXPECT_TRUE(client.save("888802", OrderDelta(client, {{1001, 1, 60, 1, 100.0}})).Result);
        qint64 opened = 0;
        sandbox.run([&](SandboxServer &server) {
            opened = server.database().value(QStringLiteral("SELECT MAX(dtopen) FROM orders")).value_or(0).toLongLong();
        });
        return opened;
    }

    qint64 clockOf(RunningSandbox &sandbox)
    {
        qint64 now = 0;
        sandbox.run([&](SandboxServer &server) { now = server.clock().nowSeconds(); });
        return now;
    }

    // folder is declared first so it exists before database takes a path inside it. Each test gets
    // its own folder.
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("zord.db"));
};

TEST_F(SandboxClockRestart, ADatabaseThatHasRunKeepsItsClockAndRefusesAnotherPlacement)
{
    qint64 firstOrder = 0;
    qint64 clockAtStop = 0;
    {
        RunningSandbox sandbox(database);
        firstOrder = openOrder(sandbox);
        // The clock moves an hour before the stop, so the restart can be checked against a time
        // well past the first order.
        sandbox.run([](SandboxServer &server) { server.advanceClock(3600); });
        clockAtStop = clockOf(sandbox);
    }
    RunningSandbox restarted(database, QDateTime());
    // On a database that has already run, startClockAt returns false, so a placement two days
    // earlier does not move the stored clock.
    restarted.run([](SandboxServer &server) { EXPECT_FALSE(server.startClockAt(RunningSandbox::wednesdayMorning().addDays(-2))); });
    EXPECT_GE(clockOf(restarted), clockAtStop);
    // An order after the restart opens at least an hour after the first one, so the clock went on
    // from where it stopped.
    EXPECT_GE(openOrder(restarted), firstOrder + 3600) << "a later order opens later";
}

TEST_F(SandboxClockRestart, AClockLeftBehindItsRecordsCatchesUpWithThem)
{
    qint64 firstOrder = 0;
    {
        RunningSandbox sandbox(database);
        firstOrder = openOrder(sandbox);
    }
    {
        // As a clock placed back on this database, or a machine clock set back, leaves it.
        SandboxDatabase stored(database);
        // Writes a clock_offset_ms setting taken from a clock set two days before wednesdayMorning
        // straight into the file, so the stored clock lies behind the stored order.
        SandboxClock behind;
        behind.setNow(RunningSandbox::wednesdayMorning().addDays(-2));
        stored.setSetting(QStringLiteral("clock_offset_ms"), QString::number(behind.offsetMs()));
    }
    RunningSandbox restarted(database, QDateTime());
    // On restart the clock catches up to at least the first order's open, so a new order cannot
    // open before the old one.
    EXPECT_GE(clockOf(restarted), firstOrder);
    EXPECT_GE(openOrder(restarted), firstOrder);
}

// The registration window's way: the service account, a drawn customer number, the new record.
class SandboxRegistration : public testing::Test {
protected:
    void SetUp() override
    {
        // Logs in with the service account by calling sysLogin().Login directly, with the
        // arguments after the credentials passed as they stand.
        const SysLoginProxy::LoginResult login = client.link.sysLogin().Login(demo::kServiceUser, demo::kServicePassword, 0, false, 1);
        ASSERT_TRUE(login.Result) << qPrintable(login.AErrMsg);
    }

    // One-row delta for save 100207. The password field is HashPassword(userid), so the new
    // account's password equals its user id, and the newcomer's login below relies on that.
    QByteArray newAccount(qint64 custid, const QString &userid)
    {
        ClientDataSet record;
        record.CreateDataSet({{"custid", FieldType::Integer, 0, {}, {}}, {"userid", FieldType::String, 20, {}, {}},
                              {"password", FieldType::String, 32, {}, {}}, {"itype", FieldType::Integer, 0, {}, {}},
                              {"SName", FieldType::String, 50, {}, {}}, {"Guide", FieldType::String, 20, {}, {}},
                              {"compid", FieldType::String, 30, {}, {}}});
        record.AppendRecord({int(custid), userid, HashPassword(userid), 0, QStringLiteral("新用户"), QStringLiteral("2001"),
                             QStringLiteral("8%1").arg(custid)});
        return record.Delta();
    }

    RunningSandbox sandbox;
    SandboxClient client{sandbox, http};
};

TEST_F(SandboxRegistration, AServiceSessionOpensAPracticeAccountWithADrawnNumber)
{
    ClientDataSet parameters = client.table("100304");
    ASSERT_TRUE(parameters.Locate("PID", {"1003"}));
    // Parameter row 1003 must read MN; the user id saved below, MN3001, starts with it.
    EXPECT_EQ(parameters.FieldByName("PValue").AsString(), QStringLiteral("MN"));
    EXPECT_FALSE(client.query("100215").Result) << "the service account has no account to show";

    // GetAutoNumberID draws the next customer number, which the seed makes 3001. Saving with that
    // drawn number is what the server accepts.
    const SysCommProxy::GetAutoNumberIDResult number = client.link.sysComm().GetAutoNumberID(client.guid(), "100207", 0);
    ASSERT_TRUE(number.Result) << qPrintable(number.ErrMsg);
    EXPECT_EQ(number.AID, QStringLiteral("3001"));
    const SysCommProxy::GetSvrDataByIDResult saved = client.save("100207", newAccount(3001, "MN3001"));
    ASSERT_TRUE(saved.Result) << qPrintable(saved.ErrMsg);

    SandboxClient newcomer(sandbox, http);
    const SysLoginProxy::LoginResult login = newcomer.login(QStringLiteral("MN3001"), QStringLiteral("MN3001"), true);
    ASSERT_TRUE(login.Result) << qPrintable(login.AErrMsg);
    ClientDataSet reply;
    reply.SetData(login.AData.toByteArray());
    // The new account logs in with itype 0 and a starting balance of 10000.
    EXPECT_EQ(reply.FieldByName("itype").AsInteger(), 0);
    EXPECT_DOUBLE_EQ(newcomer.table("888Q03").FieldByName("balance").AsFloat(), 10000) << "the practice deposit";
}

TEST_F(SandboxRegistration, ANumberNotDrawnOrAUserIdTakenIsRefused)
{
    // No number has been drawn yet in this test, so saving 3001 is refused.
    EXPECT_FALSE(client.save("100207", newAccount(3001, "MN3001")).Result) << "3001 was not drawn";
    client.link.sysComm().GetAutoNumberID(client.guid(), "100207", 0);
    // Once 3001 is drawn the number is valid, but the user id belongs to the practice user, and
    // the refusal names it.
    const SysCommProxy::GetSvrDataByIDResult taken = client.save("100207", newAccount(3001, demo::kPracticeUser));
    EXPECT_FALSE(taken.Result);
    EXPECT_TRUE(taken.ErrMsg.contains(demo::kPracticeUser)) << qPrintable(taken.ErrMsg);
}

TEST(SandboxPassword, APasswordChangeTakesOnlyThePasswordDigest)
{
    RunningSandbox sandbox;
    SandboxClient client(sandbox, http);
    ASSERT_TRUE(client.login(demo::kRealUser, demo::kPassword).Result);
    const Params mine = MakeParams({{"CustID", FieldType::Integer, demo::kRealCustomer}});
    ClientDataSet record = client.table("100212", mine);
    // The record holds the password's digest, not the password itself.
    EXPECT_EQ(record.FieldByName("password").AsString(), HashPassword(demo::kPassword));

    record.Edit();
    record.FieldByName("userid").SetValue(QStringLiteral("SOMEONE"));
    record.Post();
    // A delta that changes userid is refused by save 100211.
    EXPECT_FALSE(client.save("100211", record.Delta()).Result);

    // CancelUpdates drops the refused userid edit, so the next delta carries only the new password
    // digest.
    record.CancelUpdates();
    record.Edit();
    record.FieldByName("password").SetValue(HashPassword(QStringLiteral("new secret")));
    record.Post();
    ASSERT_TRUE(client.save("100211", record.Delta()).Result);
    // A fresh client shows the stored password changed: the old password fails and the new one
    // succeeds.
    SandboxClient again(sandbox, http);
    EXPECT_FALSE(again.login(demo::kRealUser, demo::kPassword).Result);
    EXPECT_TRUE(again.login(demo::kRealUser, QStringLiteral("new secret")).Result);
}

}  // namespace
