// What the sandbox refuses to a caller that reaches beyond its own session: another customer's
// number in every query and save that takes one, a session that is unknown, someone else's or
// logged out, and a practice session that asks for real accounts. Refusals change nothing.

#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxSeed.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Every case in this file talks over the first entry of kTransports only; the service tests repeat
// their checks over each transport.
const Transport &http = kTransports[0];

// Every number a session may run; the saves get a data packet, the queries a parameter list.
const char *const kQueries[] = {"100204", "100212", "100214", "100215", "100221", "100222", "100304", "100312",
                                "888800", "888801", "888Q01", "888Q03", "888Q05", "888Q07", "888Q08", "888TCT"};
const char *const kSaves[] = {"100207", "100211", "888802"};

// Builds the given parameters, then adds DtStart and DtEnd around the sandbox's fixed clock: with
// that clock at T, the window runs from T minus 40 days to T plus one day, wide enough for the
// dated queries 888Q07 and 888Q08 to take the customer parameter.
Params periodWith(std::initializer_list<std::tuple<const char *, FieldType, QVariant>> params)
{
    Params dated = MakeParams(params);
    const QDateTime today = RunningSandbox::wednesdayMorning();
    dated.CreateParam(FieldType::DateTime, QStringLiteral("DtStart")).value = today.addDays(-40);
    dated.CreateParam(FieldType::DateTime, QStringLiteral("DtEnd")).value = today.addDays(1);
    return dated;
}

// The parameters that name a customer, in every query that takes one.
std::vector<std::pair<const char *, Params>> queriesNaming(qint64 custid)
{
    // 888Q07 and 888Q08 each appear twice, once naming the customer through custid and once
    // through All, so both ways of asking must be refused; 100212 spells its key CustID while
    // 100222 uses custid.
    return {
        {"100212", MakeParams({{"CustID", FieldType::Integer, custid}})},
        {"100222", MakeParams({{"custid", FieldType::Integer, custid}})},
        {"888Q07", periodWith({{"custid", FieldType::Integer, custid}})},
        {"888Q07", periodWith({{"All", FieldType::Integer, custid}})},
        {"888Q08", periodWith({{"custid", FieldType::Integer, custid}})},
        {"888Q08", periodWith({{"All", FieldType::Integer, custid}})},
    };
}

// gtest builds a new fixture for each test, so every test starts its own RunningSandbox and no
// refusal or save leaks into the next test.
class SandboxSecurity : public testing::Test {
protected:
    // Checks the database did not change: the customers' rows and the orders, as text.
    QString customersAndOrders()
    {
        // The snapshot runs inside the server through sandbox.run and joins every value of both
        // queries, in key order, with a '|' after each. Two snapshots compare equal only if none
        // of these customer columns (password and both balances included) and none of these order
        // columns changed, and no row was added or removed.
        QString state;
        sandbox.run([&](SandboxServer &server) {
            for (const char *sql : {"SELECT custid, userid, password, sname, tel, balance, zsbalance FROM customers ORDER BY custid",
                                    "SELECT billid, custid, amount, state FROM orders ORDER BY billid"})
                for (const QVariantList &row : server.database().rows(QString::fromLatin1(sql)))
                    for (const QVariant &value : row)
                        state += value.toString() + QLatin1Char('|');
        });
        return state;
    }

    // A refusal must fail, carry a non-empty message and return a null data list, so a call that
    // fails but still leaks rows is caught too; what names the call in the failure output.
    static void expectRefused(const SysCommProxy::GetSvrDataByIDResult &result, const std::string &what)
    {
        EXPECT_FALSE(result.Result) << what;
        EXPECT_FALSE(result.ErrMsg.isEmpty()) << what;
        EXPECT_EQ(result.ADataList.metaType(), QMetaType::fromType<std::nullptr_t>()) << what << " carries no data";
    }

    RunningSandbox sandbox;
};

// Four callers are tried: a random session id, the owner's id sent over another client's link, a
// client that never logged in, and a session that did log in and then logged out.
TEST_F(SandboxSecurity, EveryNumberRefusesASessionThatIsNotTheCallersOwn)
{
    SandboxClient owner(sandbox, http);
    SandboxClient stranger(sandbox, http);
    SandboxClient leaver(sandbox, http);
    // The leaver logs in and out at once, so its id names a session that existed and has ended.
    ASSERT_TRUE(owner.login(demo::kRealUser, demo::kPassword).Result);
    ASSERT_TRUE(leaver.login(QStringLiteral("ZR1002"), demo::kPassword).Result);
    leaver.link.sysLogin().LogOut(leaver.guid());
    // Taken after both logins, so only the refused calls below can change it.
    const QString before = customersAndOrders();

    struct Caller {
        const char *name;
        SandboxClient &client;
        QString guid;
    };
    // The random id is written braced and upper-cased, the same form the clients use for their own
    // ids, so only its being unknown sets it apart.
    const Caller callers[] = {
        {"an unknown session", stranger, QUuid::createUuid().toString(QUuid::WithBraces).toUpper()},
        {"someone else's session", stranger, owner.guid()},
        {"no session at all", stranger, stranger.guid()},
        {"a logged-out session", leaver, leaver.guid()},
    };
    for (const Caller &caller : callers) {
        SysCommProxy &service = caller.client.link.sysComm();
        // Queries get a null parameter and saves a byte array that is not a packet; every one must
        // still come back refused, with no data.
        for (const char *number : kQueries)
            expectRefused(service.GetSvrDataByID(caller.guid, QString::fromLatin1(number), QVariant::fromValue(nullptr)),
                          std::string(caller.name) + " " + number);
        for (const char *number : kSaves)
            expectRefused(service.GetSvrDataByID(caller.guid, QString::fromLatin1(number), QByteArray("not a packet")),
                          std::string(caller.name) + " " + number);
        // Asking for the clock or a new number must also fail without a valid session.
        EXPECT_FALSE(service.GetDateTimeExt(caller.guid).Result) << caller.name;
        EXPECT_FALSE(service.GetAutoNumberID(caller.guid, QStringLiteral("100207"), 1).Result) << caller.name;
        // This also sends a logout with the owner's id from the stranger's link; the owner's query
        // after the loop checks that the owner's session still answers.
        caller.client.link.sysLogin().LogOut(caller.guid);
    }
    EXPECT_TRUE(owner.query(QStringLiteral("888Q03")).Result) << "nobody else logged the owner out";
    // Besides the refusals, none of the calls above may have changed a customer or an order.
    EXPECT_EQ(customersAndOrders(), before);
}

// ZR1002's team is itself and ZR1004; ZR1001 stands above it, ZR1003 beside it, MN2001 apart.
TEST_F(SandboxSecurity, AnotherCustomersNumberIsRefusedByEveryQueryThatTakesOne)
{
    SandboxClient member(sandbox, http);
    ASSERT_TRUE(member.login(QStringLiteral("ZR1002"), demo::kPassword).Result);
    // Each outsider is tried with all six parameter sets: 1001 above the member's team, 1003
    // beside it, 2001 apart from it, and 999999, which is none of the named accounts.
    for (const qint64 outsider : {qint64(1001), qint64(1003), qint64(2001), qint64(999999)})
        for (const auto &[number, params] : queriesNaming(outsider))
            expectRefused(member.query(QString::fromLatin1(number), params), std::string(number) + " for " + std::to_string(outsider));
    // The team's own ZR1004 must be answered by the same queries, showing the refusals above come
    // from the customer named and not from the query itself.
    for (const auto &[number, params] : queriesNaming(1004)) {
        if (QByteArrayView(number) == "100212")
            continue;  // a password record is one's own only
        EXPECT_TRUE(member.query(QString::fromLatin1(number), params).Result) << number << " for the team's ZR1004";
    }
}

// The queries without a customer number answer for the session's own account, whatever is asked.
TEST_F(SandboxSecurity, QueriesWithoutACustomerNumberAnswerOnlyForTheSessionsOwnAccount)
{
    // Puts two orders on ZR1001: the first, state 0, opened at the fixed clock T and closing at
    // T+300; the second, state 1, opened at T-600 and closed at T-300. The four bound values fill
    // the placeholders in that order.
    sandbox.run([](SandboxServer &server) {
        server.database().exec(QStringLiteral("INSERT INTO orders (custid, symbol, dsymbol, itype, amount, openprice, closeprice,"
                                              " dtopen, dtclose, framedata, mtmpl, profitloss, state) VALUES"
                                              " (1001, 1, 'XAUUSD', 1, 777, 1850, 1851, ?, ?, 5, 80, 80, 0),"
                                              " (1001, 1, 'XAUUSD', 1, 888, 1850, 1851, ?, ?, 5, 80, 80, 1)"),
                               {RunningSandbox::wednesdayMorning().toSecsSinceEpoch(), RunningSandbox::wednesdayMorning().toSecsSinceEpoch() + 300,
                                RunningSandbox::wednesdayMorning().toSecsSinceEpoch() - 600, RunningSandbox::wednesdayMorning().toSecsSinceEpoch() - 300});
    });
    SandboxClient member(sandbox, http);
    ASSERT_TRUE(member.login(QStringLiteral("ZR1002"), demo::kPassword).Result);
    // One parameter set names 1001 in both spellings and carries a period, so whichever name a
    // query reads, it is asked about ZR1001.
    const Params naming1001 = periodWith({{"custid", FieldType::Integer, 1001}, {"CustID", FieldType::Integer, 1001}});
    EXPECT_EQ(member.table("100215", naming1001).FieldByName("custid").AsInteger(), 1002);
    // ZR1001 keeps a balance of 50000 in the service tests, so 10000 shows the member's own
    // account answered.
    EXPECT_DOUBLE_EQ(member.table("888Q03", naming1001).FieldByName("balance").AsFloat(), 10000);
    // Neither ZR1001 order may show up, whether the query lists open or closed orders.
    EXPECT_EQ(member.table("888801", naming1001).RecordCount(), 0) << "ZR1001's open order is not shown";
    EXPECT_EQ(member.table("888Q01", naming1001).RecordCount(), 0) << "ZR1001's closed order is not shown";
}

// The member sends changes that concern ZR1001, built from ZR1001's own rows, and every save must
// be refused with the database left as it was.
TEST_F(SandboxSecurity, SavesForAnotherCustomerAreRefusedAndChangeNothing)
{
    SandboxClient owner(sandbox, http);
    SandboxClient member(sandbox, http);
    ASSERT_TRUE(owner.login(demo::kRealUser, demo::kPassword).Result);
    ASSERT_TRUE(member.login(QStringLiteral("ZR1002"), demo::kPassword).Result);

    // The owner's own changes, sent in the member's session.
    ClientDataSet account = owner.table("100215");
    account.Edit();
    account.FieldByName("tel").SetValue(QStringLiteral("000-0000"));
    account.Post();
    // The owner may read its own password record; only the member's save of it must fail.
    ClientDataSet password = owner.table("100212", MakeParams({{"CustID", FieldType::Integer, demo::kRealCustomer}}));
    password.Edit();
    password.FieldByName("password").SetValue(HashPassword(QStringLiteral("taken over")));
    password.Post();
    ClientDataSet order = member.table("888800");
    // The values follow the 888800 fields in order: Billid 0, custid ZR1001, symbol 1, Dsymbol
    // XAUUSD, itype 1, amount 100, openprice and closeprice 0, no dtopen, FrameData 5, then the
    // checksum.
    order.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, 100.0, 0.0, 0.0, QVariant(), 5, "checksum"});

    const QString before = customersAndOrders();
    expectRefused(member.save("100207", account.Delta()), "100207 with ZR1001's record");
    expectRefused(member.save("100211", password.Delta()), "100211 with ZR1001's password");
    expectRefused(member.save("888802", order.Delta()), "888802 for ZR1001");
    EXPECT_EQ(customersAndOrders(), before);
    // A fresh client logging in with the old password proves the refused password save left it in
    // place.
    EXPECT_TRUE(SandboxClient(sandbox, http).login(demo::kRealUser, demo::kPassword).Result) << "the password stands";
}

TEST_F(SandboxSecurity, APracticeSessionReachesNoRealAccount)
{
    SandboxClient practice(sandbox, http);
    // The third login argument asks for a practice session.
    ASSERT_TRUE(practice.login(demo::kPracticeUser, demo::kPassword, true).Result);
    for (const auto &[number, params] : queriesNaming(demo::kRealCustomer))
        expectRefused(practice.query(QString::fromLatin1(number), params), std::string(number) + " for ZR1001");
    // The practice account's team holds only itself, and its account query answers for itself
    // alone.
    ClientDataSet team = practice.table("100221");
    ASSERT_EQ(team.RecordCount(), 1);
    EXPECT_EQ(team.FieldByName("custid").AsInteger(), demo::kPracticeCustomer);
    EXPECT_EQ(practice.table("100215").FieldByName("custid").AsInteger(), demo::kPracticeCustomer);

    const QString before = customersAndOrders();
    ClientDataSet order = practice.table("888800");
    // Same order layout as in the save test, placed for the real customer ZR1001 from the practice
    // session.
    order.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, 100.0, 0.0, 0.0, QVariant(), 5, "checksum"});
    expectRefused(practice.save("888802", order.Delta()), "888802 for ZR1001");
    EXPECT_EQ(customersAndOrders(), before);
}

}  // namespace
