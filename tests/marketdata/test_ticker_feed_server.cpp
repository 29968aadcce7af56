// The sandbox's ticker feed seen from a plain socket: the banner and the login, the lines of
// every product at the sandbox clock's second and price, the refusals, and zord's ticker port.

#include "sandbox/SandboxSettings.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/support/TestPaths.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lines read from `socket` until `enough` says so or five seconds have passed.
QStringList readLines(QTcpSocket &socket, const std::function<bool(const QStringList &)> &enough)
{
    // Talks to the sandbox's ticker feed over a bare QTcpSocket to pin down its protocol. The
    // server sends a banner line, the client sends user and password lines, and then come ">
    // welcome user" and one "symbol seconds bid ask" line per product. readLines gathers trimmed
    // lines until a predicate holds or five seconds pass. The fixture reads the sandbox clock and
    // counters through run. Two further tests check the settings file parser and a zord process
    // reporting the ticker port it chose.
    QStringList lines;
    const QDeadlineTimer deadline(5000);
    while (!enough(lines) && !deadline.hasExpired()) {
        // If no line is buffered, the loop waits for the time left; a failed wait, such as on a
        // closed socket, ends it with the lines read so far.
        if (!socket.canReadLine() && !socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (socket.canReadLine())
            lines.append(QString::fromUtf8(socket.readLine()).trimmed());
    }
    return lines;
}

bool connectTo(QTcpSocket &socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(5000);
}

class FeedServer : public testing::Test {
protected:
    qint64 sandboxSeconds()
    {
        qint64 seconds = 0;
        // The clock is read inside run, on the sandbox's side.
        sandbox.run([&](SandboxServer &server) { seconds = server.clock().nowSeconds(); });
        return seconds;
    }

    RunningSandbox sandbox;
};

TEST_F(FeedServer, SendsEveryProductsPriceAtTheSandboxSecondAfterALogin)
{
    QTcpSocket client;
    ASSERT_TRUE(connectTo(client, sandbox.tickerPort()));
    // Reading the clock before the login and after the reads bounds every tick's second.
    const qint64 before = sandboxSeconds();
    client.write("demo\r\ndemo\r\n");
    // Thirteen lines: the banner, the welcome and eleven tick lines, which is more than two rounds
    // of the five products.
    const QStringList lines = readLines(client, [](const QStringList &read) { return read.size() >= 3 + 2 * 5; });
    const qint64 after = sandboxSeconds();
    ASSERT_GE(lines.size(), 13);
    EXPECT_TRUE(lines[0].startsWith(QLatin1Char('>'))) << qPrintable(lines[0]);
    EXPECT_EQ(lines[1], QStringLiteral("> welcome demo"));

    QStringList symbols;
    for (const QString &line : lines.mid(2)) {
        const QStringList fields = line.split(QLatin1Char(' '));
        ASSERT_EQ(fields.size(), 4) << qPrintable(line);
        const qint64 time = fields[1].toLongLong();
        EXPECT_GE(time, before);
        EXPECT_LE(time, after);
        EXPECT_EQ(fields[2], SandboxPriceText(sandbox, fields[0], time)) << qPrintable(line);
        // The ask must be above the bid.
        EXPECT_GT(fields[3].toDouble(), fields[2].toDouble()) << qPrintable(line);
        symbols.append(fields[0]);
    }
    // The first round follows this product order.
    EXPECT_EQ(symbols.mid(0, 5), QStringList({"XAUUSD", "XAGUSD", "EURUSD", "GBPUSD", "USOIL"}));
    int logins = 0;
    sandbox.run([&](SandboxServer &server) { logins = server.tickerFeed().loginCount(); });
    EXPECT_EQ(logins, 1);
}

TEST_F(FeedServer, RefusesWrongCredentialsAndALoginThatNeverEnds)
{
    // Three refusals: a wrong password with CRLF endings, a wrong user with bare LF endings, and a
    // login longer than kMaxLoginBytes with no line end.
    const QByteArray logins[] = {"demo\r\nnope\r\n", "nope\ndemo\n", QByteArray(TickerFeedServer::kMaxLoginBytes + 1, 'x')};
    for (const QByteArray &login : logins) {
        QTcpSocket client;
        ASSERT_TRUE(connectTo(client, sandbox.tickerPort()));
        client.write(login);
        const QStringList lines = readLines(client, [](const QStringList &read) { return read.size() >= 2; });
        EXPECT_EQ(lines.value(1), QStringLiteral("> login refused")) << login.left(20).constData();
        // After refusing, the server closes the connection.
        EXPECT_TRUE(client.state() == QAbstractSocket::UnconnectedState || client.waitForDisconnected(5000));
    }
    sandbox.run([](SandboxServer &server) {
        EXPECT_EQ(server.tickerFeed().refusedCount(), 3);
        EXPECT_EQ(server.tickerFeed().loginCount(), 0);
    });
}

TEST(FeedServerSettings, TheSettingsFileNamesTheTickerPortAccountAndRate)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("zord.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[zord]\nticker_port=19200\nticker_user=feed\nticker_password=secret\nticker_rate=10\n");
    file.close();
    SandboxSettings settings;
    // The default port applies before any file is read.
    EXPECT_EQ(settings.tickerPort, 19100);
    settings.readFile(path);
    EXPECT_EQ(settings.tickerPort, 19200);
    EXPECT_EQ(settings.tickerUser, QStringLiteral("feed"));
    EXPECT_EQ(settings.tickerPassword, QStringLiteral("secret"));
    EXPECT_EQ(settings.tickerRate, 10);
}

TEST(ZordTickerPort, IsChosenOnTheCommandLineAndNamedOnTheFirstLine)
{
    QTemporaryDir folder;
    QProcess zord;
    // Every port is given as 0, and the database lives in the temporary folder.
    zord.start(BuiltFile(QStringLiteral("zord")),
               {"--db", folder.filePath("zord.db"), "--fresh", "--supertcp-port", "0", "--tcp-port", "0", "--http-port", "0",
                "--event-port", "0", "--ticker-port", "0", "--history-port", "0"});
    ASSERT_TRUE(zord.waitForReadyRead(20000));
    const QString firstLine = QString::fromUtf8(zord.readLine()).trimmed();
    // The first output line names the ticker port between " ticker " and " history N;".
    const QRegularExpressionMatch ticker = QRegularExpression(QStringLiteral(" ticker (\\d+) history \\d+;")).match(firstLine);
    ASSERT_TRUE(ticker.hasMatch()) << qPrintable(firstLine);

    QTcpSocket client;
    ASSERT_TRUE(connectTo(client, quint16(ticker.captured(1).toUInt())));
    client.write("demo\r\ndemo\r\n");
    const QStringList lines = readLines(client, [](const QStringList &read) { return read.size() >= 3; });
    // The third line is the first tick, which is XAUUSD.
    EXPECT_TRUE(lines.value(2).startsWith(QStringLiteral("XAUUSD "))) << qPrintable(lines.join(" | "));
    // The process is terminated and awaited so it does not outlive the test.
    zord.terminate();
    zord.waitForFinished(5000);
}

}  // namespace
