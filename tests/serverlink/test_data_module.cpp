// The data module against the sandbox server: the login and its base load over each channel
// type, the queries' edge cases, the asynchronous order save, reconnecting after the server was
// restarted, and the server's events.

#include "sandbox/SandboxSeed.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"
#include "shell/ULanguage.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/sandbox/SandboxDataModule.h"
#include "tests/support/EventWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>
#include <thread>


namespace {

class DataModule : public SandboxDataModule {
protected:
    // Sets the global LoginUserID before dm->login, and collects every progress text in progress,
    // whose first entry the channel test checks.
    TDM::LoginOutcome login(const QString &user, bool simulate = false)
    {
        LoginUserID = user;
        return dm->login(user, demo::kPassword, simulate, [this](const QString &text) { progress.append(text); });
    }

    QStringList progress;
};

// Each TEST_P below runs once for every transport in kTransports. Test names carry each
// transport's name.
class DataModuleOverEachChannel : public DataModule, public testing::WithParamInterface<Transport> {};

INSTANTIATE_TEST_SUITE_P(Sandbox, DataModuleOverEachChannel, testing::ValuesIn(kTransports),
                         [](const testing::TestParamInfo<Transport> &transport) { return std::string(transport.param.name); });

TEST_P(DataModuleOverEachChannel, ARealAndAPracticeLoginLoadTheBaseData)
{
    PointSysInfoAt(sandbox, GetParam().channelType);
    // A real user without simulate, then a practice user with it. Each pass ends with a logout, so
    // the second login starts without a session.
    for (const auto &[user, simulate, custid] : {std::tuple{demo::kRealUser, false, demo::kRealCustomer},
                                                 std::tuple{demo::kPracticeUser, true, demo::kPracticeCustomer}}) {
        const TDM::LoginOutcome outcome = login(user, simulate);
        ASSERT_TRUE(outcome.ok) << qPrintable(outcome.message);
        EXPECT_EQ(SessionAlive, 1);
        EXPECT_EQ(CustID, custid);
        // The session guid is the link's client id in braces and upper case. OnShutDown at the end
        // compares against this same form.
        EXPECT_EQ(SessionGuid, dm->Link().clientId().toString(QUuid::WithBraces).toUpper());
        EXPECT_EQ(progress.value(0), LanguageText(2020));
        for (ClientDataSet *loaded : {&dm->CDSsysconf, &dm->CDSFreamDate, &dm->CDSProduct, &dm->CDSBill, &dm->CDSsetbill,
                                      &dm->CDSguide, &dm->CDSPathner, &dm->CDStransInfo, &dm->CDSmsg})
            EXPECT_TRUE(loaded->Active()) << qPrintable(loaded->Name());
        // The seed data has five products. The first product's tick being positive shows that
        // current prices were merged into the product list.
        EXPECT_EQ(dm->CDSProduct.RecordCount(), 5);
        dm->CDSProduct.First();
        EXPECT_GT(dm->CDSProduct.FieldByName("tick").AsFloat(), 0) << "current prices filled in";
        EXPECT_EQ(dm->CDStransInfo.IndexFieldNames(), QStringLiteral("ord"));
        EXPECT_FALSE(dm->BillTemplate.isEmpty());
        EXPECT_EQ(dm->CDSmsg.RecordCount(), 3);
        // The sandbox's clock is fixed at its Wednesday morning, and five seconds allow for the
        // time the login takes.
        EXPECT_LE(std::abs(ServerTime().secsTo(RunningSandbox::wednesdayMorning())), 5);
        EXPECT_EQ(ClockTime(), ServerTime());
        dm->logout();
        EXPECT_EQ(SessionAlive, 0);
    }
}

// The sandbox stops answering: it takes connections and requests, and answers none until the
// stall ends.
class StalledSandbox {
public:
    // The worker thread hands the sandbox a task that releases stalled and then blocks on
    // released. The constructor waits on stalled, so once it returns the server is known to be
    // stuck. stalling is declared last, so both semaphores exist before the thread starts.
    explicit StalledSandbox(RunningSandbox &sandbox)
        : stalling([this, &sandbox] {
            sandbox.run([this](SandboxServer &) {
                stalled.release();
                released.acquire();
            });
        })
    {
        stalled.acquire();
    }
    // Releasing first unblocks the server's task. Only then can the join end.
    ~StalledSandbox()
    {
        released.release();
        stalling.join();
    }

private:
    QSemaphore stalled;
    QSemaphore released;
    std::thread stalling;
};

// However the server stalls, the program's end waits for no time-out: the query under way and
// the relogin fail at once, and the last logout gets a second.
TEST_P(DataModuleOverEachChannel, TheEndWaitsForNoStalledServer)
{
    PointSysInfoAt(sandbox, GetParam().channelType);
    for (const bool sessionLost : {false, true}) {
        SCOPED_TRACE(sessionLost ? "a relogin under way" : "the session alive");
        // A fresh module for each pass, because the previous pass destroyed its module inside the
        // timed part.
        dm = std::make_unique<TDM>();
        ASSERT_TRUE(login(demo::kRealUser).ok);
        // The stall lasts to the end of the pass, through EndCalls and the module's destruction.
        // The optional is destroyed after the joined query thread.
        std::optional<StalledSandbox> stall(std::in_place, sandbox);
        std::thread query([this] {
            ClientDataSet account;
            dm->getData(account, QStringLiteral("888Q03"));
        });
        // Marking the session dead before StartReConnect makes the reconnect thread try a relogin
        // against the stalled server.
        if (sessionLost) {
            SessionAlive = 0;
            dm->StartReConnect();
        }
        QThread::msleep(300);  // the query and the relogin are waiting on the server

        QElapsedTimer ending;
        ending.start();
        // EndCalls must make the blocked query fail so the join returns. The module's destruction,
        // with its last logout, must also finish within the 2000 ms.
        dm->EndCalls();
        query.join();
        dm.reset();
        EXPECT_LT(ending.elapsed(), 2000);
    }
}

TEST_F(DataModule, FailedLoginsSayWhy)
{
    // dm->login is called directly here, so the fixture's helper that sets LoginUserID is
    // bypassed.
    LoginUserID = demo::kRealUser;
    const TDM::LoginOutcome wrong = dm->login(demo::kRealUser, QStringLiteral("nope"), false, [](const QString &) {});
    EXPECT_FALSE(wrong.ok);
    EXPECT_EQ(wrong.message, LanguageText(2021) + QStringLiteral("用户名或密码错误"));

    // A practice user logging in as a real one is refused with 2023. The session the server had
    // granted is then logged out.
    const TDM::LoginOutcome mismatch = login(demo::kPracticeUser, false);
    EXPECT_FALSE(mismatch.ok);
    EXPECT_EQ(mismatch.message, LanguageText(2023));
    EXPECT_EQ(SessionAlive, 0);
    EXPECT_FALSE(dm->Link().sysComm().GetDateTimeExt(SessionGuid).Result) << "the refused session was logged out";

    // Port 1 refuses the connection. The message must describe this in words and not show the
    // number.
    SysInfo.httpServer.port = 1;
    const TDM::LoginOutcome stopped = login(demo::kRealUser);
    EXPECT_FALSE(stopped.ok);
    EXPECT_TRUE(stopped.message.startsWith(LanguageText(2022))) << qPrintable(stopped.message);
    EXPECT_TRUE(stopped.message.contains(QStringLiteral("拒绝连接"))) << "in plain words: " << qPrintable(stopped.message);
    EXPECT_FALSE(stopped.message.contains(QStringLiteral("10061"))) << qPrintable(stopped.message);
}

TEST_F(DataModule, QueriesClearTheirParametersAndAFailureLeavesTheDataSetClosed)
{
    ASSERT_TRUE(login(demo::kRealUser).ok);
    // The first load's cstype parameter is not left on CDSBill after the load.
    EXPECT_TRUE(dm->CDSBill.Params().IsEmpty()) << "cstype goes only with the first load";

    ClientDataSet history;
    // A DateTime parameter with unparsable text makes 888Q01 fail. Its parameters must still be
    // cleared.
    history.Params().CreateParam(FieldType::DateTime, QStringLiteral("DtStart")).value = QStringLiteral("not a date");
    dm->getData(history, QStringLiteral("888Q01"));
    EXPECT_FALSE(history.Active());
    EXPECT_TRUE(history.Params().IsEmpty());

    const qint64 now = RunningSandbox::wednesdayMorning().toSecsSinceEpoch();
    // A 120-second window with both ends included gives 121 ticks, one per second. Each tick
    // starts with its epoch second and "=".
    const QStringList ticks = dm->getHistickData_Th(QStringLiteral("EURUSD"), now - 120, now);
    ASSERT_EQ(ticks.size(), 121);
    EXPECT_TRUE(ticks[0].startsWith(QString::number(now - 120) + QLatin1Char('='))) << qPrintable(ticks[0]);
    EXPECT_TRUE(dm->getHistickData_Th(QStringLiteral("NOSUCH"), now - 120, now).isEmpty());
}

TEST_F(DataModule, AnOrderSavedInTheBackgroundReloadsOrdersAndBalances)
{
    ASSERT_TRUE(login(demo::kRealUser).ok);
    // accountChanged fires once the background save has reloaded the orders and the balance.
    QSignalSpy reloaded(dm.get(), &TDM::accountChanged);
    ASSERT_TRUE(dm->EnsureSetBill());
    dm->CDSsetbill.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, 250.0, 0.0, 0.0, QVariant(), 5, "checksum"});
    dm->saveDataP_asyc(dm->CDSsetbill, QStringLiteral("888802"));
    // The set-bill data set is emptied as soon as the save is handed off, before any answer
    // arrives.
    EXPECT_EQ(dm->CDSsetbill.RecordCount(), 0) << "back to the template at once";
    ASSERT_TRUE(WaitUntil([&] { return reloaded.count() > 0; }));
    EXPECT_EQ(dm->CDSBill.RecordCount(), 1);
    // The real account starts with 50000, and the 250 order leaves 49750.
    EXPECT_DOUBLE_EQ(dm->AccountBalance, 50000 - 250);
}

// The answer timer looks once a second, so both answers have arrived before it takes either.
TEST_F(DataModule, EverySendHearsItsOwnAnswerInTheOrderOfTheSends)
{
    ASSERT_TRUE(login(demo::kRealUser).ok);
    ASSERT_TRUE(dm->EnsureSetBill());
    QList<TDM::SaveAnswer> answers;
    QStringList told;
    // The third argument is a factory that returns the answer handler. Capturing name by value
    // gives each send its own label.
    const auto send = [&](double amount, const QString &name) {
        dm->CDSsetbill.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, amount, 0.0, 0.0, QVariant(), 5, "checksum"});
        dm->saveDataP_asyc(dm->CDSsetbill, QStringLiteral("888802"), [&answers, &told, name] {
            return [&answers, &told, name](const TDM::SaveAnswer &answer) {
                answers.append(answer);
                told.append(name);
            };
        });
    };
    // The first and last amounts are ones the server refuses. Answers must still come in send
    // order, each with its own accepted flag.
    send(9'999'999.0, QStringLiteral("too large"));
    send(250.0, QStringLiteral("fine"));
    send(-1.0, QStringLiteral("negative"));

    ASSERT_TRUE(WaitUntil([&] { return answers.size() == 3; })) << answers.size() << " answers";
    EXPECT_EQ(told, (QStringList{"too large", "fine", "negative"}));
    EXPECT_FALSE(answers[0].accepted);
    EXPECT_FALSE(answers[0].message.isEmpty());
    EXPECT_TRUE(answers[1].accepted) << qPrintable(answers[1].message);
    EXPECT_FALSE(answers[2].accepted);
    // The reload for the accepted order has finished before its handler is called.
    EXPECT_EQ(dm->CDSBill.RecordCount(), 1) << "the accepted order is read back before it is told";
    EXPECT_DOUBLE_EQ(dm->AccountBalance, 50000 - 250);
    // Running events once more after all three answers checks that no handler is called a second
    // time.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 3) << "told once";
}

// Orders sent every 400 ms, as a busy trader or the submission thread's beat can: their answers
// come while the sending goes on, not only once it pauses.
TEST_F(DataModule, AnswersComeWhileOrdersKeepBeingSent)
{
    ASSERT_TRUE(login(demo::kRealUser).ok);
    ASSERT_TRUE(dm->EnsureSetBill());
    int sent = 0;
    int answered = 0;
    int sentWhenFirstAnswered = -1;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        dm->CDSsetbill.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, 20.0, 0.0, 0.0, QVariant(), 5, "checksum"});
        dm->saveDataP_asyc(dm->CDSsetbill, QStringLiteral("888802"), [&] {
            return [&](const TDM::SaveAnswer &) {
                // Records how many orders had gone out when the first answer arrived. Eight sends
                // at 400 ms take about 3.2 s.
                if (answered++ == 0)
                    sentWhenFirstAnswered = sent;
            };
        });
        if (++sent == 8)
            sender.stop();
    });
    sender.start(400);
    ASSERT_TRUE(WaitUntil([&] { return answered == 8; })) << answered;
    EXPECT_LT(sentWhenFirstAnswered, 8) << "the first answer waited for the sending to pause";
}

TEST_F(DataModule, TheReconnectThreadLogsInAgainAfterTheServerCameBack)
{
    QTemporaryDir folder;
    // A database file in a temporary folder survives the server's restart, so the account and its
    // session data are still there.
    auto server = std::make_unique<RunningSandbox>(folder.filePath(QStringLiteral("zord.db")));
    PointSysInfoAt(*server, 2);
    ASSERT_TRUE(login(demo::kRealUser).ok);
    dm->StartReConnect();
    const SandboxPorts ports = server->ports();
    // Stops the server while the reconnect thread runs. ports keeps the addresses so the new
    // server can reopen the same ones.
    server.reset();

    dm->getData(dm->CDSUersInfo, QStringLiteral("888Q03"));
    EXPECT_EQ(SessionAlive, 0) << "a network error ends the session";
    // The replacement server uses the same file and ports as before, so the reconnect thread's
    // relogin can reach it.
    server = std::make_unique<RunningSandbox>(folder.filePath(QStringLiteral("zord.db")), QDateTime(), ports);
    ASSERT_TRUE(WaitUntil([] { return SessionAlive == 1; }));
    dm->getData(dm->CDSUersInfo, QStringLiteral("888Q03"));
    EXPECT_EQ(dm->CDSUersInfo.RecordCount(), 1);
}

TEST_F(DataModule, TheClockResynchronisationNoticesAServerThatIsGone)
{
    QTemporaryDir folder;
    auto server = std::make_unique<RunningSandbox>(folder.filePath(QStringLiteral("zord.db")));
    PointSysInfoAt(*server, 2);
    ASSERT_TRUE(login(demo::kRealUser).ok);
    // While the server is up, resynchronising the clock keeps the session alive. Once the server
    // is gone, the same call ends the session.
    dm->SyncServerTime();
    EXPECT_EQ(SessionAlive, 1);
    server.reset();
    dm->SyncServerTime();
    EXPECT_EQ(SessionAlive, 0) << "the session is lost, and the status bar says so";
}

TEST_F(DataModule, EventsReloadTheAccountAppendBroadcastsAndShutDown)
{
    ASSERT_TRUE(login(demo::kRealUser).ok);
    QSignalSpy broadcasts(dm.get(), &TDM::broadcastsArrived);
    // Events only reach the module after the server's event hub has registered its client id, so
    // the test waits for that first.
    ASSERT_TRUE(WaitUntil([&] {
        bool registered = false;
        sandbox.run([&](SandboxServer &server) { registered = server.eventHub().isRegistered(dm->Link().clientId()); });
        return registered;
    }));

    dm->CDSsetbill.AppendRecord({0, demo::kRealCustomer, 3, "EURUSD", 0, 1000.0, 0.0, 0.0, QVariant(), 1, "checksum"});
    // The order is saved through the link, not through the module, so the module's reload can only
    // come from the server's event.
    ASSERT_TRUE(dm->Link().sysComm().GetSvrDataByID(SessionGuid, "888802", dm->CDSsetbill.Delta()).Result);
    // Zeroing the balance means only a reload can bring it back to 49000 or more.
    dm->AccountBalance = 0;
    // Moving the server's clock on by 61 seconds ends the order, and the server sends
    // WM_BILL_OVER.
    sandbox.run([](SandboxServer &server) { server.advanceClock(61); });
    EXPECT_TRUE(WaitUntil([&] { return dm->AccountBalance >= 49000; })) << "WM_BILL_OVER reloads the account";

    sandbox.run([](SandboxServer &server) {
        server.service().broadcast(QStringLiteral("一"), QString(), QString());
        server.service().broadcast(QStringLiteral("二"), QString(), QString());
    });
    ASSERT_TRUE(WaitUntil([&] { return broadcasts.count() == 2; }));
    {
        // The lock is held while CDSmsg is read, so no broadcast can change the data set during
        // the reads. Three seeded messages plus two broadcasts make five.
        QMutexLocker locker(&dm->BroadcastLock());
        EXPECT_EQ(dm->CDSmsg.RecordCount(), 5);
        EXPECT_EQ(dm->CDSmsg.FieldByName("ctheme").AsString(), QStringLiteral("二")) << "on the newest";
    }

    // endProcess is replaced so the shutdown does not end the test process. The flag is atomic
    // because the wait reads it while the handler may set it.
    std::atomic_bool ended = false;
    QString reason;
    dm->endProcess = [&](const QString &given) {
        reason = given;
        ended = true;
    };
    // An order for an unknown terminal is ignored. Only the one naming this session's guid ends
    // the process, with its reason.
    sandbox.run([](SandboxServer &server) { server.service().shutDown(QUuid::createUuid().toString(), QString()); });
    sandbox.run([&](SandboxServer &server) { server.service().shutDown(SessionGuid, QStringLiteral("系统维护")); });
    ASSERT_TRUE(WaitUntil([&] { return bool(ended); }));
    EXPECT_EQ(reason, QStringLiteral("系统维护"));
    EXPECT_EQ(SessionAlive, 0) << "logged out first";
}

TEST(DataModuleShutdown, AShutdownOrderForThisTerminalEndsTheProcessWithCode0)
{
    // The threadsafe style runs the death test in a fresh process, which suits a process that has
    // threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first order names another terminal and must not end the process. The second, for this
    // terminal, must exit with 0. std::exit(3) is reached only if neither call exits, and then the
    // test fails.
    EXPECT_EXIT(
        {
            TDM dm;
            dm.OnShutDown(QStringLiteral("{00000000-0000-0000-0000-000000000001}"), QString());
            dm.OnShutDown(dm.Link().clientId().toString(QUuid::WithBraces).toUpper(), QString());
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
