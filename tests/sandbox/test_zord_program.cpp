// The zord program as operators and the run script use it: a server on the ports it prints, and
// the subcommands that reach it through its database.

#include "EventReceiver.h"
#include "NotifyEvent.h"
#include "HttpChannel.h"
#include "SandboxClient.h"
#include "SandboxSeed.h"
#include "SysInfo.h"
#include "ToolRun.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace {

using namespace std::chrono_literals;

// A zord process on free ports with a fresh database.
class ZordProcess {
public:
    explicit ZordProcess(const QStringList &arguments)
    {
        m_process.setProgram(QStringLiteral(ZOR_BIN_DIR "/zord"));
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForReadyRead(20000))
            return;
        m_firstLine = QString::fromUtf8(m_process.readLine()).trimmed();
        const QRegularExpressionMatch ports = QRegularExpression(
            QStringLiteral("supertcp (\\d+) tcp (\\d+) http (\\d+) events (\\d+); database (.*)$")).match(m_firstLine);
        if (ports.hasMatch())
            m_httpPort = quint16(ports.captured(3).toUInt());
    }
    ~ZordProcess()
    {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }

    quint16 httpPort() const { return m_httpPort; }
    const QString &firstLine() const { return m_firstLine; }

private:
    QProcess m_process;
    QString m_firstLine;
    quint16 m_httpPort = 0;
};

class LastEventSink : public NotifyEventSink {
public:
    void OnSendMessage(const QString &, const QString &aMessage, const QString &aType, const QVariant &) override
    {
        record(aType + QLatin1Char('/') + aMessage);
    }
    void OnShutDown(const QString &aClientID, const QString &) override { record(QStringLiteral("shutdown/") + aClientID); }
    void OnTickerBroad(const QString &, const QString &, const QString &, const QVariant &, const QVariant &) override {}

    QStringList waitFor(qsizetype count)
    {
        std::unique_lock lock(m_lock);
        m_arrived.wait_for(lock, 10s, [&] { return m_events.size() >= count; });
        return m_events;
    }

private:
    void record(const QString &event)
    {
        std::lock_guard lock(m_lock);
        m_events.append(event);
        m_arrived.notify_all();
    }

    std::mutex m_lock;
    std::condition_variable m_arrived;
    QStringList m_events;
};

QStringList FreePortArguments(const QString &database)
{
    return {"--db", database, "--fresh", "--supertcp-port", "0", "--tcp-port", "0", "--http-port", "0", "--event-port", "0",
            "--clock", "2026-12-16 10:00:00"};
}

TEST(ZordProgram, OperatorCommandsReachTheRunningServer)
{
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("zord.db"));
    ZordProcess zord(FreePortArguments(database));
    ASSERT_NE(zord.httpPort(), 0) << qPrintable(zord.firstLine());

    ServerLink link;
    link.setchannel(0, zord.httpPort(), 0, QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(link.sysLogin().Login(demo::kRealUser, HashPassword(demo::kPassword), 0, false, 1).Result);
    const QString guid = link.clientId().toString(QUuid::WithBraces).toUpper();
    ClientDataSet order;
    order.SetData(link.sysComm().GetSvrDataByID(guid, "888800", QVariant::fromValue(nullptr)).ADataList.toByteArray());
    order.AppendRecord({0, demo::kRealCustomer, 1, "XAUUSD", 1, 100.0, 0.0, 0.0, QVariant(), 1, "checksum"});
    ASSERT_TRUE(link.sysComm().GetSvrDataByID(guid, "888802", order.Delta()).Result);

    HttpChannel events;
    events.setTargetUrl(ServerAddress(QStringLiteral("127.0.0.1"), zord.httpPort()));
    LastEventSink sink;
    EventReceiver receiver(events, link.clientId(), sink, QStringLiteral("SysLogin"), 100ms);
    receiver.Activate();
    QThread::msleep(500);  // the receiver registers on its own thread

    EXPECT_EQ(RunTool("zord", {"broadcast", "--db", database, "停电通知", "今晚维护"}).exitCode, 0);
    EXPECT_EQ(RunTool("zord", {"clock", "--db", database, "120"}).exitCode, 0);
    EXPECT_EQ(RunTool("zord", {"shutdown", "--db", database}).exitCode, 0);
    EXPECT_EQ(sink.waitFor(3), (QStringList{"WM_NOTICE/系统广播", "WM_BILL_OVER/订单已结算", "shutdown/*"}));
}

TEST(ZordProgram, BadUseEndsWithAMessageAndExitCode1)
{
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("zord.db"));
    struct Case {
        QStringList arguments;
        const char *message;
    };
    const Case cases[] = {
        {{"clock", "--db", database, "soon"}, "wrong arguments for clock"},
        {{"broadcast", "--db", database, "only a subject"}, "wrong arguments for broadcast"},
        {{"serve", "--db", folder.filePath("missing/folder/zord.db")}, "cannot open the database"},
    };
    for (const Case &expected : cases) {
        const ToolRun run = RunTool("zord", expected.arguments);
        EXPECT_EQ(run.exitCode, 1) << qPrintable(expected.arguments.join(' '));
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(expected.message))) << qPrintable(run.err);
    }
}

TEST(ZordProgram, ATakenPortIsReported)
{
    QTemporaryDir folder;
    ZordProcess first(FreePortArguments(folder.filePath("a.db")));
    ASSERT_NE(first.httpPort(), 0);
    const ToolRun second = RunTool("zord", {"--db", folder.filePath("b.db"), "--http-port", QString::number(first.httpPort()),
                                            "--supertcp-port", "0", "--tcp-port", "0", "--event-port", "0"});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(first.httpPort()))) << qPrintable(second.err);
}

TEST(ZordProgram, ASettingsFileNamesPortsAndTheDatabaseBesideIt)
{
    QTemporaryDir folder;
    QFile settings(folder.filePath("zord.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[zord]\nhttp_port=0\ntcp_port=0\nsupertcp_port=0\nevent_port=0\ndatabase=state/demo.db\n");
    settings.close();
    ASSERT_TRUE(QDir(folder.path()).mkdir("state"));
    ZordProcess zord({"--config", settings.fileName()});
    ASSERT_NE(zord.httpPort(), 0) << qPrintable(zord.firstLine());
    EXPECT_TRUE(zord.firstLine().endsWith(folder.filePath("state/demo.db"))) << qPrintable(zord.firstLine());
}

}  // namespace
