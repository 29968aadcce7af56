// The demo installation zor-demo writes before it starts anything: loopback ports that are free
// and apart, the demo's descriptions rewritten to them, the system information files made from
// the shipped demo files of this build, and the server clock moved into trading hours.

#include "sandbox/demo/DemoSetup.h"
#include "sysinfo/SysInfo.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so two missing files compare equal.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DemoPorts, AreFreeAndApartWithTheChartHistoryBesideTheTicker)
{
    const std::optional<DemoPorts> ports = FreeDemoPorts();
    ASSERT_TRUE(ports);
    // The history port is ticker + 1 and not a field of DemoPorts, so it is added by hand, making
    // seven ports in all.
    const QList<int> all = {ports->superTcp, ports->tcp, ports->http, ports->event, ports->ticker, ports->ticker + 1, ports->update};
    // If the set is smaller than the list, two of the ports coincide.
    EXPECT_EQ(QSet<int>(all.begin(), all.end()).size(), all.size()) << "each port once, the history's too";
    for (const int port : all) {
        QTcpServer server;
        // Binding each port again shows it is still free; each server closes at the end of its
        // iteration.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, quint16(port))) << port;
    }
}

TEST(DemoDescription, PutsEveryServerOnTheGivenPortsAndKeepsTheRest)
{
    // The input mixes spacing around '=' (tcp_server has none) and includes lines without a port,
    // such as the comment, ticker_host and window_title, which must come through unchanged.
    const QByteArray description = "# the demo\nchannel_type = 0\nsupertcp_server = 127.0.0.1:18090\ntcp_server=127.0.0.1:18091\n"
                                   "http_server = 127.0.0.1:18099\nevent_port = 18092\nticker_host = 127.0.0.1\n"
                                   "ticker_port = 19100\nupdate_port = 12121\nfund_page_address = http://127.0.0.1:18099/fund\n"
                                   "window_title = 演示交易终端\n";
    // The six ports are in the order superTcp, tcp, http, event, ticker, update, as the checks of
    // the next test also show.
    const QByteArray rewritten = DescriptionWithPorts(description, DemoPorts{1001, 1002, 1003, 1004, 1005, 1006});
    // Only the values change: "tcp_server=" gains a space after '=', and the fund page address
    // keeps its path but takes the HTTP port 1003.
    EXPECT_EQ(QString::fromUtf8(rewritten),
              QStringLiteral("# the demo\nchannel_type = 0\nsupertcp_server = 127.0.0.1:1001\ntcp_server= 127.0.0.1:1002\n"
                             "http_server = 127.0.0.1:1003\nevent_port = 1004\nticker_host = 127.0.0.1\n"
                             "ticker_port = 1005\nupdate_port = 1006\nfund_page_address = http://127.0.0.1:1003/fund\n"
                             "window_title = 演示交易终端\n"));
}

TEST(DemoInstallation, IsWrittenFromTheShippedFilesForTheGivenPorts)
{
    QTemporaryDir home;
    // The folders under the temporary home do not exist beforehand, so writing the installation
    // has to create them.
    const QString installation = QDir(home.path()).filePath(QStringLiteral("cache/zor-demo"));
    const QString shipped = BuiltFile(QStringLiteral("../share/zor-sandbox"));
    const DemoPorts ports{2001, 2002, 2003, 2004, 2005, 2006};
    // An empty error list means the whole installation was written.
    ASSERT_EQ(WriteDemoInstallation(shipped, installation, ports), QStringList());

    // Both system information files are checked against the same six ports.
    for (const char *name : {"sysinfo.qv", "sysinfomn.qv"}) {
        TSysInfoRecord record{};
        ASSERT_EQ(LoadSysInfo(QDir(installation).filePath(QLatin1String(name)), record), SysInfoLoad::Loaded) << name;
        EXPECT_EQ(int(record.superTcpServer.port), 2001) << name;
        EXPECT_EQ(int(record.tcpServer.port), 2002) << name;
        EXPECT_EQ(int(record.httpServer.port), 2003) << name;
        EXPECT_EQ(int(record.eventPort), 2004) << name;
        EXPECT_EQ(int(record.tickerPort), 2005) << name;
        EXPECT_EQ(int(record.updatePort), 2006) << name;
    }
    // The customer data file is copied byte for byte.
    EXPECT_EQ(ReadFile(QDir(installation).filePath("MNcust.dat")), ReadFile(QDir(shipped).filePath("MNcust.dat")));
    EXPECT_TRUE(ReadFile(QDir(installation).filePath("zor.ini")).contains("userID=MN2001"));

    // A second run keeps what the user's terminal wrote and follows the new ports.
    QFile zorIni(QDir(installation).filePath("zor.ini"));
    // Overwriting zor.ini stands for a terminal that has already saved its own settings.
    ASSERT_TRUE(zorIni.open(QIODevice::WriteOnly));
    zorIni.write("[user]\nLG=2\n");
    zorIni.close();
    // A second write with new ports must leave that zor.ini alone but rewrite the system
    // information.
    ASSERT_EQ(WriteDemoInstallation(shipped, installation, DemoPorts{3001, 3002, 3003, 3004, 3005, 3006}), QStringList());
    EXPECT_EQ(ReadFile(QDir(installation).filePath("zor.ini")), QByteArray("[user]\nLG=2\n"));
    TSysInfoRecord record{};
    ASSERT_EQ(LoadSysInfo(QDir(installation).filePath("sysinfo.qv"), record), SysInfoLoad::Loaded);
    EXPECT_EQ(int(record.tickerPort), 3005);
}

TEST(DemoInstallation, WithoutTheShippedFilesTheErrorsNameThem)
{
    QTemporaryDir folder;
    // The shipped folder does not exist, and the default ports are passed.
    const QStringList errors = WriteDemoInstallation(QDir(folder.path()).filePath("nothing"), QDir(folder.path()).filePath("demo"), {});
    // Three errors are expected, and at least one must name the missing sysinfo.txt.
    EXPECT_EQ(errors.size(), 3) << qPrintable(errors.join('\n'));
    EXPECT_TRUE(errors.join('\n').contains("sysinfo.txt"));
}

TEST(DemoClock, StartsInTradingHours)
{
    struct Case {
        const char *now;
        const char *start;  // empty: the machine's clock
    };
    // The cases sit a minute either side of each boundary: before the week's opening the start
    // moves to 10:00 that day, from the Saturday close through Sunday it moves to the next Monday
    // at 10:00, and inside trading hours no start is set.
    const Case cases[] = {
        {"2026-12-16 12:00:00", ""},                     // Wednesday
        {"2026-12-14 07:59:00", "2026-12-14 10:00:00"},  // Monday before the opening
        {"2026-12-14 08:00:00", ""},
        {"2026-12-19 03:59:00", ""},                     // Saturday before the close
        {"2026-12-19 04:00:00", "2026-12-21 10:00:00"},
        {"2026-12-20 23:59:00", "2026-12-21 10:00:00"},  // Sunday
    };
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    for (const Case &testCase : cases) {
        // fromString with this format gives a local time, and DemoClockStart works from that
        // value.
        const QDateTime start = DemoClockStart(QDateTime::fromString(QLatin1String(testCase.now), format));
        EXPECT_EQ(start.isValid() ? start.toString(format) : QString(), QLatin1String(testCase.start)) << testCase.now;
    }
}

}  // namespace
