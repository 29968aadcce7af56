// The sandbox as the terminal meets it over each transport: login, clock, every query number,
// saves, orders with their settlement, and what a session may and may not reach.

#include "sandbox/SandboxSeed.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "wire/ChannelError.h"

#include <gtest/gtest.h>

namespace {

// Each test runs once for each transport. sandbox is declared before client so it is built first,
// since the client is constructed from it.
class OverEachTransport : public testing::TestWithParam<Transport> {
protected:
    // A failed ASSERT here ends only this helper; the calling test goes on running.
    void loginAsRealCustomer()
    {
        const SysLoginProxy::LoginResult result = client.login(demo::kRealUser, demo::kPassword);
        ASSERT_TRUE(result.Result) << qPrintable(result.AErrMsg);
    }

    // Reads the balance from the first row of 888Q03 at the time of the call, so calls before and
    // after a save compare the two states.
    double balance()
    {
        ClientDataSet account = client.table("888Q03");
        return account.FieldByName("balance").AsFloat();
    }

    RunningSandbox sandbox;
    SandboxClient client{sandbox, GetParam()};
};

// Each instance is named after its transport, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Sandbox, OverEachTransport, testing::ValuesIn(kTransports),
                         [](const testing::TestParamInfo<Transport> &transport) { return std::string(transport.param.name); });

TEST_P(OverEachTransport, LoginAnswersWithTheAccountKind)
{
    struct Case {
        QString user;
        int custid;
        int itype;
    };
    // The practice user is given in lower case and the real customer by its number as text, and
    // each must log in to the same account; itype tells real (1) from practice (0), while
    // iusertype is 2 for all three.
    for (const Case &expected : {Case{demo::kRealUser, demo::kRealCustomer, 1}, Case{demo::kPracticeUser.toLower(), demo::kPracticeCustomer, 0},
                                 Case{QString::number(demo::kRealCustomer), demo::kRealCustomer, 1}}) {
        const SysLoginProxy::LoginResult result = client.login(expected.user, demo::kPassword);
        ASSERT_TRUE(result.Result) << qPrintable(expected.user) << ": " << qPrintable(result.AErrMsg);
        ClientDataSet reply;
        // The login result carries the account as a data packet, read here into a data set.
        reply.SetData(result.AData.toByteArray());
        EXPECT_EQ(reply.FieldByName("custid").AsInteger(), expected.custid);
        EXPECT_EQ(reply.FieldByName("itype").AsInteger(), expected.itype);
        EXPECT_EQ(reply.FieldByName("iusertype").AsInteger(), 2);
    }
}

// The message must be the server's own text, unchanged, and no account data may come back.
TEST_P(OverEachTransport, WrongPasswordIsRefusedWithTheServersMessage)
{
    const SysLoginProxy::LoginResult result = client.login(demo::kRealUser, QStringLiteral("wrong"));
    EXPECT_FALSE(result.Result);
    EXPECT_EQ(result.AErrMsg, QStringLiteral("用户名或密码错误"));
    EXPECT_EQ(result.AData.metaType(), QMetaType::fromType<std::nullptr_t>());
}

TEST_P(OverEachTransport, TheClockAnswersOnlyInsideASession)
{
    // Before login the client's id names no session, so the clock must refuse.
    EXPECT_FALSE(client.link.sysComm().GetDateTimeExt(client.guid()).Result);
    loginAsRealCustomer();
    const SysCommProxy::GetDateTimeExtResult clock = client.link.sysComm().GetDateTimeExt(client.guid());
    ASSERT_TRUE(clock.Result);
    // Takes the returned date and time as UTC, dropping whatever time spec came with them, before
    // comparing with the fixed clock within 5 seconds.
    const QDateTime shown(clock.ADateTime.date(), clock.ADateTime.time(), Qt::UTC);
    EXPECT_LE(std::abs(shown.secsTo(RunningSandbox::wednesdayMorning())), 5) << qPrintable(shown.toString());
}

// Each case lists the fields the terminal reads from that query; spellings differ in case from
// query to query, and 888801 lists both Dtclose and dtClose.
TEST_P(OverEachTransport, EveryQueryNumberAnswersWithTheFieldsTheTerminalReads)
{
    loginAsRealCustomer();
    const QDateTime today = RunningSandbox::wednesdayMorning();
    const qint64 now = today.toSecsSinceEpoch();
    struct Case {
        const char *query;
        Params params;
        QStringList fields;
    };
    const Case cases[] = {
        {"100204", {}, {"FrameData", "sname", "state"}},
        {"100212", MakeParams({{"CustID", FieldType::Integer, demo::kRealCustomer}}), {"password"}},
        {"100214", {}, {"symbol", "sname", "dsymbol", "digit", "ord", "RATE", "tick"}},
        {"100215", {}, {"balance", "zsbalance", "Custid", "sname", "userid", "Ulevel", "upUlevel", "iusertype", "OpenTrades",
                        "Freeze", "itype", "bankname", "bankcode", "tel", "IDcard", "fax", "email", "area", "zipcode",
                        "address", "dtlogin", "dtlogout", "iplogin", "currency", "dtopen", "MTMpl"}},
        {"100221", MakeParams({{"custid", FieldType::DateTime, demo::kRealCustomer}}), {"custid", "sname", "userid"}},
        {"100222", MakeParams({{"custid", FieldType::Integer, demo::kRealCustomer}, {"custdesk", FieldType::String, demo::kRealCustomer}}),
         {"userID", "sname", "Ulevel", "compuserID", "compname", "GuideID", "Guidename", "tel", "fax", "email", "zipcode", "area", "address"}},
        {"100304", {}, {"PID", "PName", "PValue"}},
        {"100312", MakeParams({{"SetActive", FieldType::String, QVariant()}}), {"Pid", "dt", "ctheme", "ccontent", "csender"}},
        {"888800", {}, {"Billid", "custid", "symbol", "Dsymbol", "itype", "amount", "openprice", "closeprice", "dtopen", "FrameData", "checksum"}},
        {"888801", MakeParams({{"cstype", FieldType::Integer, 1}}),
         {"billid", "itypeName", "SymbolName", "amount", "openprice", "Dtopen", "Dtclose", "dtClose", "FrameData", "MTMPL"}},
        {"888Q01", MakeParams({{"DtStart", FieldType::DateTime, today.addDays(-1)}, {"DtEnd", FieldType::DateTime, today}, {"Itype", FieldType::Integer, 2}}),
         {"billid", "itypeName", "SymbolName", "amount", "openprice", "ClosePrice", "Dtopen", "Dtclose", "FrameData", "MTMPL", "Profitloss"}},
        {"888Q03", {}, {"balance", "zsbalance"}},
        {"888Q05", MakeParams({{"dtStart", FieldType::Largeint, now - 120}, {"dtEnd", FieldType::Largeint, now}, {"dsymbol", FieldType::String, "XAUUSD"}}),
         {"time"}},
        {"888Q07", MakeParams({{"DtStart", FieldType::DateTime, today.addDays(-1)}, {"DtEnd", FieldType::DateTime, today}, {"All", FieldType::Integer, demo::kRealCustomer}}),
         {"BillId", "userid", "sname", "SymbolName", "FrameDataName", "itypeName", "MTMPL", "dtOpen", "OpenPrice", "dtClose", "ClosePrice", "State", "amount", "profitloss"}},
        {"888Q08", MakeParams({{"dtStart", FieldType::DateTime, today.addDays(-40)}, {"dtEnd", FieldType::DateTime, today}, {"stype", FieldType::String, "('DP')"}, {"All", FieldType::Integer, demo::kRealCustomer}}),
         {"PId", "userid", "sname", "BillID", "CustID", "stype", "BefAmount", "Amount", "RJEZS", "LastAmount", "dtLog"}},
    };
    for (const Case &expected : cases) {
        ClientDataSet answer = client.table(expected.query, expected.params);
        for (const QString &field : expected.fields)
            EXPECT_GE(answer.FieldIndex(field), 0) << expected.query << " lacks " << qPrintable(field);
    }
    EXPECT_EQ(client.table("100215").RecordCount(), 1);
    // cases[5] is the 100222 case, cases[12] the 888Q05 case and cases[14] the 888Q08 case.
    EXPECT_EQ(client.table("100222", cases[5].params).RecordCount(), 4) << "the customer and the three below it";
    // From now-120 to now with both ends included, 121 rows match one row per second.
    EXPECT_EQ(client.table("888Q05", cases[12].params).RecordCount(), 121);
    EXPECT_EQ(client.table("888Q08", cases[14].params).RecordCount(), 4) << "a deposit for each of the team";
}

TEST_P(OverEachTransport, CurrentPricesAreATextOfPairs)
{
    loginAsRealCustomer();
    const SysCommProxy::GetSvrDataByIDResult result = client.query("888TCT");
    ASSERT_TRUE(result.Result);
    // The answer is plain text of SYMBOL=price entries separated by commas, not a data packet.
    const QStringList pairs = result.ADataList.toString().split(QLatin1Char(','));
    ASSERT_EQ(pairs.size(), 5);
    EXPECT_TRUE(pairs[0].startsWith(QStringLiteral("XAUUSD="))) << qPrintable(pairs[0]);
    EXPECT_GT(pairs[0].section(QLatin1Char('='), 1).toDouble(), 0);
}

TEST_P(OverEachTransport, AnOrderIsTakenFromTheBalanceAndSettledAtItsCloseTime)
{
    // The order lifecycle: the stake comes off the balance when the order is placed, the order
    // stays open until its close time, and once the clock passes that time it moves to history and
    // the result is added to the balance.
    loginAsRealCustomer();
    const double before = balance();
    ClientDataSet order = client.table("888800");
    order.Append();
    order.FieldByName("custid").SetValue(demo::kRealCustomer);
    // The order goes in as a new row with Billid 0 and FrameData 5, the value that gives the close
    // time checked below.
    order.FieldByName("Billid").SetValue(0);
    order.FieldByName("symbol").SetValue(1);
    order.FieldByName("FrameData").SetValue(5);
    order.FieldByName("itype").SetValue(1);
    order.FieldByName("amount").SetValue(100.0);
    order.FieldByName("checksum").SetValue(QStringLiteral("checksum"));
    order.Post();
    const SysCommProxy::GetSvrDataByIDResult placed = client.save("888802", order.Delta());
    ASSERT_TRUE(placed.Result) << qPrintable(placed.ErrMsg);
    // Placing the order takes its whole amount at once: 100 off the balance.
    EXPECT_DOUBLE_EQ(balance(), before - 100);

    ClientDataSet open = client.table("888801");
    ASSERT_EQ(open.RecordCount(), 1);
    EXPECT_EQ(open.FieldByName("Dtclose").AsDateTime(), RunningSandbox::wednesdayMorning().addSecs(300));
    // 100 × RATE / 100 = 80 means the gold rate here is 80.
    EXPECT_DOUBLE_EQ(open.FieldByName("MTMPL").AsFloat(), 80) << "amount × RATE / 100";

    // 301 seconds moves the clock one second past the order's close time of fixed clock + 300.
    sandbox.run([](SandboxServer &server) { server.advanceClock(301); });
    EXPECT_EQ(client.table("888801").RecordCount(), 0);
    const QDateTime today = RunningSandbox::wednesdayMorning();
    // The history window of ±60 s around the fixed clock holds the order's opening time.
    ClientDataSet history = client.table("888Q01", MakeParams({{"DtStart", FieldType::DateTime, today.addSecs(-60)},
                                                               {"DtEnd", FieldType::DateTime, today.addSecs(60)},
                                                               {"Itype", FieldType::Integer, 1}}));
    ASSERT_EQ(history.RecordCount(), 1);
    const double openPrice = history.FieldByName("openprice").AsFloat();
    const double closePrice = history.FieldByName("ClosePrice").AsFloat();
    const double profitLoss = history.FieldByName("Profitloss").AsFloat();
    // A win pays 80, a tie 0 and a loss costs the whole 100; since the stake was already taken,
    // the balance ends at before+80 on a win, before on a tie and before−100 on a loss.
    const double expected = closePrice > openPrice ? 80 : closePrice == openPrice ? 0 : -100;
    EXPECT_DOUBLE_EQ(profitLoss, expected) << openPrice << " → " << closePrice;
    EXPECT_DOUBLE_EQ(balance(), before + profitLoss);
}

TEST_P(OverEachTransport, AccountDetailsSaveAndRefuseTheBalance)
{
    loginAsRealCustomer();
    ClientDataSet account = client.table("100215");
    account.Edit();
    account.FieldByName("tel").SetValue(QStringLiteral("021-5555"));
    account.Post();
    const SysCommProxy::GetSvrDataByIDResult saved = client.save("100207", account.Delta());
    ASSERT_TRUE(saved.Result) << qPrintable(saved.ErrMsg);
    EXPECT_EQ(client.table("100215").FieldByName("tel").AsString(), QStringLiteral("021-5555"));

    // Merging the change log makes the next delta carry only the balance edit, not the saved
    // telephone number again.
    account.MergeChangeLog();
    account.Edit();
    account.FieldByName("balance").SetValue(1e9);
    account.Post();
    const SysCommProxy::GetSvrDataByIDResult refused = client.save("100207", account.Delta());
    EXPECT_FALSE(refused.Result);
    EXPECT_TRUE(refused.ErrMsg.contains(QStringLiteral("balance"))) << qPrintable(refused.ErrMsg);
    // The refused save leaves the balance at the seeded 50000.
    EXPECT_DOUBLE_EQ(client.table("100215").FieldByName("balance").AsFloat(), 50000);
}

TEST_P(OverEachTransport, ARefusedConnectionNamesErrorCode10061)
{
    SandboxClient nowhere(sandbox, GetParam());
    nowhere.link.setchannel(GetParam().channelType, 1, 1, QStringLiteral("127.0.0.1"));
    try {
        nowhere.login(demo::kRealUser, demo::kPassword);
        FAIL() << "a login on a closed port succeeded";
    } catch (const ChannelError &error) {
        // 10061 is the Windows Sockets code for a refused connection; the error text must name it.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("10061"))) << error.what();
    }
}

}  // namespace
