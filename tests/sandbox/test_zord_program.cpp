// The zord program as operators and the run script use it: a server on the ports it prints, a
// clock that a restart on the same database keeps, and the subcommands that reach it through its
// database and say what they left there.

#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxSeed.h"
#include "serverlink/EventReceiver.h"
#include "serverlink/HttpChannel.h"
#include "serverlink/RemoteCall.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RecordingSink.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/TestPaths.h"
#include "tests/support/ToolRun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

using namespace std::chrono_literals;

// A zord process on free ports with a fresh database.
class ZordProcess {
public:
    // Starts the built zord program and waits up to 20 s for output, then parses the first stdout
    // line. For a line such as "supertcp 5001 tcp 5002 http 5003 events 5004 ticker 5005 history
    // 5006; database /tmp/x/zord.db", the third capture gives 5003. With no output or no match,
    // httpPort stays 0, which the tests assert against, printing the line they saw.
    explicit ZordProcess(const QStringList &arguments)
    {
        m_process.setProgram(BuiltFile(QStringLiteral("zord")));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForReadyRead(20000))
            return;
        m_firstLine = QString::fromUtf8(m_process.readLine()).trimmed();
        const QRegularExpressionMatch ports = QRegularExpression(
            QStringLiteral("supertcp (\\d+) tcp (\\d+) http (\\d+) events (\\d+) ticker (\\d+) history (\\d+); database (.*)$")).match(m_firstLine);
        if (ports.hasMatch())
            m_httpPort = quint16(ports.captured(3).toUInt());
    }
    // Terminates and waits up to 5 s, so leaving a scope stops the server before a later one
    // starts on the same database.
    ~ZordProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    quint16 httpPort() const { return m_httpPort; }
    const QString &firstLine() const { return m_firstLine; }
    // The first line it wrote to stderr, once it has.
    QString firstErrorLine()
    {
        // Switches the process to stderr, so every later read comes from there. It then waits in
        // 100 ms steps for a whole line, for up to 20 s, and returns an empty string if none
        // arrives.
        m_process.setReadChannel(QProcess::StandardError);
        const QDeadlineTimer deadline(20s);
        while (!m_process.canReadLine() && !deadline.hasExpired())
            m_process.waitForReadyRead(100);
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

private:
    QProcess m_process;
    QString m_firstLine;
    quint16 m_httpPort = 0;
};

// The receiver registers on its own thread; a poll of our own fails until it has.
void WaitUntilRegistered(quint16 httpPort, const QUuid &client)
{
    // Polls GetEventsData for the client's id over a separate channel every 20 ms, for up to 10 s,
    // until one call returns without an exception; the answer is read as an int32 and a binary and
    // then thrown away. A timeout adds a failure but does not stop the test.
    HttpChannel probe;
    probe.setTargetUrl(ServerAddress(QStringLiteral("127.0.0.1"), httpPort));
    const RemoteCall poll(client, QStringLiteral("SysLogin"), QStringLiteral("GetEventsData"));
    const QDeadlineTimer deadline(10s);
    while (!deadline.hasExpired()) {
        try {
            poll.dispatch(probe, poll.startRequest({client.toString(QUuid::WithBraces).toUpper()}), [](BinMessageReader &answer) {
                answer.readInt32();
                answer.readBinary();
            });
            return;
        } catch (const std::exception &) {
            QThread::msleep(20);
        }
    }
    ADD_FAILURE() << "the receiver did not register";
}

// Every port is 0, so the server is left to take free ports and report them on its first line; the
// default clock is a fixed start time, which the restart test replaces with an earlier one.
QStringList FreePortArguments(const QString &database, const QString &clock = QStringLiteral("2026-12-16 10:00:00"))
{
    return {"--db", database, "--supertcp-port", "0", "--tcp-port", "0", "--http-port", "0", "--event-port", "0",
            "--ticker-port", "0", "--history-port", "0", "--clock", clock};
}

QStringList FreshServerArguments(const QString &database)
{
    // --fresh makes the given clock apply even to a database that has run before.
    return FreePortArguments(database) << "--fresh";
}

// Logs the real demo account in on the server and opens an order of 100 on gold for one minute.
void LogInAndOpenOrder(ServerLink &link, const ZordProcess &zord)
{
    // The ASSERTs here end only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
    // the test as well.
    ASSERT_NE(zord.httpPort(), 0) << qPrintable(zord.firstLine());
    link.setchannel(0, zord.httpPort(), 0, QStringLiteral("127.0.0.1"));
    // The password goes out hashed, and the session id is then taken from the link's own client
    // id, braced and upper-cased.
    ASSERT_TRUE(link.sysLogin().Login(demo::kRealUser, HashPassword(demo::kPassword), 0, false, 1).Result);
    const QString guid = link.clientId().toString(QUuid::WithBraces).toUpper();
    ClientDataSet order;
    // Fetches the empty 888800 table for its field layout, then appends one order and saves it
    // through 888802; FrameData 1 is the one-minute order.
    order.SetData(link.sysComm().GetSvrDataByID(guid, "888800", QVariant::fromValue(nullptr)).ADataList.toByteArray());
    order.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, 100.0, 0.0, 0.0, QVariant(), 1, "checksum"});
    ASSERT_TRUE(link.sysComm().GetSvrDataByID(guid, "888802", order.Delta()).Result);
}

// Each case's files in a folder of its own.
class ZordProgram : public testing::Test {
protected:
    // The folder and every file in it are removed when the fixture ends; the database path is only
    // named here, and nothing creates the file yet.
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("zord.db"));
};

// The subcommands reach the server only through its database. The 120 s clock move passes the
// one-minute order's close time, so the terminal is expected to receive a bill-over event between
// the notice to all and the shutdown to all.
TEST_F(ZordProgram, OperatorCommandsReachTheRunningServer)
{
    ZordProcess zord(FreshServerArguments(database));
    ServerLink link;
    ASSERT_NO_FATAL_FAILURE(LogInAndOpenOrder(link, zord));

    HttpChannel events;
    events.setTargetUrl(ServerAddress(QStringLiteral("127.0.0.1"), zord.httpPort()));
    RecordingSink sink;
    EventReceiver receiver(events, link.clientId(), sink, QStringLiteral("SysLogin"), 100ms);
    receiver.Activate();
    WaitUntilRegistered(zord.httpPort(), link.clientId());

    // The receiver must be registered before these run, or the events they trigger could be
    // missed.
    EXPECT_EQ(RunTool("zord", {"broadcast", "--db", database, "停电通知", "今晚维护"}).exitCode, 0);
    EXPECT_EQ(RunTool("zord", {"clock", "--db", database, "120"}).exitCode, 0);
    EXPECT_EQ(RunTool("zord", {"shutdown", "--db", database}).exitCode, 0);
    QStringList received;
    for (const RecordingSink::Event &event : sink.waitFor(3))
        received.append(event.name + QLatin1Char('/') + event.clientId + QLatin1Char('/') + event.type);
    const QString terminal = link.clientId().toString(QUuid::WithBraces).toUpper();
    // Events sent to every terminal carry "*" as the client id; the bill-over event carries the
    // terminal's own id.
    EXPECT_EQ(received, (QStringList{"OnSendMessage/*/WM_NOTICE", "OnSendMessage/" + terminal + "/WM_BILL_OVER", "OnShutDown/*/"}));
}

TEST_F(ZordProgram, BadUseEndsWithAMessageAndExitCode1)
{
    struct Case {
        QStringList arguments;
        const char *message;
    };
    // No case creates the database: broadcast with a subject and content on a database that does
    // not exist fails with "no database", and serve fails on a folder that does not exist or on a
    // clock that does not parse.
    const Case cases[] = {
        {{"clock", "--db", database, "soon"}, "wrong arguments for clock"},
        {{"broadcast", "--db", database, "only a subject"}, "wrong arguments for broadcast"},
        {{"broadcast", "--db", database, "subject", "content"}, "no database"},
        {{"serve", "--db", folder.filePath("missing/folder/zord.db")}, "cannot open the database"},
        {{"serve", "--db", database, "--clock", "tomorrow"}, "--clock wants \"yyyy-MM-dd HH:mm:ss\""},
    };
    for (const Case &expected : cases) {
        const ToolRun run = RunTool("zord", expected.arguments);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(expected.arguments.join(' '));
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(expected.message))) << qPrintable(run.err);
        // On bad use only stderr is written.
        EXPECT_TRUE(run.out.isEmpty()) << qPrintable(expected.arguments.join(' '));
    }
    EXPECT_FALSE(QFileInfo::exists(database)) << "a command on a database that is not there makes none";
}

TEST_F(ZordProgram, OperatorCommandsSayWhatTheyQueued)
{
    // Opened first, so the subcommands find a database to queue into, unlike in the bad-use test.
    SandboxDatabase stored(database);
    const QString terminal = QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}");
    struct Case {
        QStringList arguments;
        QString confirmation;
    };
    const Case cases[] = {
        {{"broadcast", "--db", database, "停电通知", "今晚维护"}, "zord: broadcast queued for every connected terminal: 停电通知\n"},
        {{"shutdown", "--db", database}, "zord: shutdown queued for every connected terminal\n"},
        {{"shutdown", "--db", database, terminal, "维护"}, "zord: shutdown queued for the terminal " + terminal + ": 维护\n"},
        {{"clock", "--db", database, "120"}, "zord: clock move of 120 s forward queued; the server settles what falls due\n"},
    };
    for (const Case &expected : cases) {
        const ToolRun run = RunTool("zord", expected.arguments);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err);
        EXPECT_EQ(QString::fromUtf8(run.out), expected.confirmation);
        EXPECT_TRUE(run.err.isEmpty()) << qPrintable(run.err);
    }
    QStringList queued;
    for (const QVariantList &row : stored.rows(QStringLiteral("SELECT command, argument, argument2 FROM operator_commands ORDER BY id")))
        queued.append(row[0].toString() + u'|' + row[1].toString() + u'|' + row[2].toString());
    // A shutdown without a terminal is stored with "*" as its target, and the clock move is stored
    // as its seconds.
    EXPECT_EQ(queued, (QStringList{"broadcast|停电通知|今晚维护", "shutdown|*|", "shutdown|" + terminal + "|维护", "clock|120|"}));
}

TEST_F(ZordProgram, ClockIsIgnoredOnADatabaseThatHasRunAndOrdersKeepTheirOrder)
{
    {
        // The inner scope ends the first server before the restart opens the same database.
        ZordProcess first(FreshServerArguments(database));
        ServerLink link;
        ASSERT_NO_FATAL_FAILURE(LogInAndOpenOrder(link, first));
    }
    // Two days earlier, still inside trading hours.
    ZordProcess restarted(FreePortArguments(database, QStringLiteral("2026-12-14 10:00:00")));
    ASSERT_NE(restarted.httpPort(), 0) << qPrintable(restarted.firstLine());
    const QString warning = restarted.firstErrorLine();
    EXPECT_TRUE(warning.startsWith(QStringLiteral("zord: --clock ignored: ") + database + QStringLiteral(" has run before"))) << qPrintable(warning);
    EXPECT_TRUE(warning.contains(QStringLiteral("--fresh"))) << qPrintable(warning);
    ServerLink link;
    ASSERT_NO_FATAL_FAILURE(LogInAndOpenOrder(link, restarted));

    SandboxDatabase stored(database);
    QList<qint64> opened;
    for (const QVariantList &row : stored.rows(QStringLiteral("SELECT dtopen FROM orders ORDER BY billid")))
        opened.append(row[0].toLongLong());
    ASSERT_EQ(opened.size(), 2);
    // The second order must not open before the first, so the clock kept by the database did not
    // go back on restart.
    EXPECT_GE(opened[1], opened[0]) << "the second order opened after the first";
}

TEST_F(ZordProgram, ATakenPortIsReported)
{
    ZordProcess first(FreshServerArguments(folder.filePath("a.db")));
    ASSERT_NE(first.httpPort(), 0);
    // The same HTTP port the first server holds, with every other port free, so only the HTTP
    // listen can fail.
    const ToolRun second = RunTool("zord", {"--db", folder.filePath("b.db"), "--http-port", QString::number(first.httpPort()),
                                            "--supertcp-port", "0", "--tcp-port", "0", "--event-port", "0", "--ticker-port", "0",
                                            "--history-port", "0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(first.httpPort()))) << qPrintable(second.err);
}

TEST_F(ZordProgram, ASettingsFileNamesPortsAndTheDatabaseBesideIt)
{
    QFile settings(folder.filePath("zord.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The database path is relative; the check below expects it to be resolved against the
    // settings file's folder.
    settings.write("[zord]\nhttp_port=0\ntcp_port=0\nsupertcp_port=0\nevent_port=0\nticker_port=0\nhistory_port=0\ndatabase=state/demo.db\n");
    settings.close();
    // The state folder must exist, as the server does not open a database in a folder that is
    // missing.
    ASSERT_TRUE(QDir(folder.path()).mkdir("state"));
    ZordProcess zord({"--config", settings.fileName()});
    ASSERT_NE(zord.httpPort(), 0) << qPrintable(zord.firstLine());
    EXPECT_TRUE(zord.firstLine().endsWith(folder.filePath("state/demo.db"))) << qPrintable(zord.firstLine());
}

}  // namespace
