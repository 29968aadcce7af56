// The desktop notification of a price alert that fires, over a D-Bus session bus of the test's own
// with a notification service the test plays: the call carries the alert's text while the terminal
// is in the background and none is made while it is the active application; without the service
// or without a bus, a line in the run log says so.

#include "charts/ui/ChartAlerts.h"
#include "charts/ui/DesktopNotifier.h"
#include "charts/ui/UChartTabs.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/marketdata/MarketDataFixtures.h"
#include "tests/support/EventWait.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>

#include <gtest/gtest.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotifierBus = QStringLiteral("alerts notifier");
const QString kServiceBus = QStringLiteral("notification service");

// A dbus-daemon of the test's own, ended with the test; should the test program die, the daemon
// gets SIGTERM as its parent goes. A session bus that starts no services: the notification
// services the machine has installed stay out of the test.
class OwnSessionBus {
public:
    OwnSessionBus()
    {
        const QString config = m_folder.filePath(QStringLiteral("session.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>
)").arg(m_folder.path()).toUtf8());
        file.close();
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                               QStringLiteral("--print-address=1")});
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start();
        if (m_daemon.waitForReadyRead())
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~OwnSessionBus()
    {
        for (const QString &name : std::as_const(m_connections))
            QDBusConnection::disconnectFromBus(name);
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    OwnSessionBus(const OwnSessionBus &) = delete;
    OwnSessionBus &operator=(const OwnSessionBus &) = delete;

    QDBusConnection Connect(const QString &name)
    {
        m_connections << name;
        return QDBusConnection::connectToBus(m_address, name);
    }
    const QString &Address() const { return m_address; }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};

// The notification service as a desktop runs it: it takes every Notify call and answers with
// the notification's number.
class NotificationService : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != u"Notify")
            return false;
        calls << message.arguments();
        connection.send(message.createReply(QVariant::fromValue(quint32(calls.size()))));
        return true;
    }
    QList<QVariantList> calls;
};

class AlertNotification : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(bus.Address().isEmpty()) << "dbus-daemon gave no address";
        ASSERT_TRUE(bus.Connect(kNotifierBus).isConnected());
    }
    bool StartService()
    {
        QDBusConnection connection = bus.Connect(kServiceBus);
        return connection.registerVirtualObject(kPath, &service) && connection.registerService(kService);
    }
    // An alert on gold at 1850 that the next two ticks fire.
    void FireAnAlert()
    {
        PriceAlert alert;
        alert.Product = QStringLiteral("XAUUSD");
        alert.ProductName = QStringLiteral("黄金");
        alert.Price = 1850;
        alert.Direction = AlertDirection::Up;
        alerts.Add(alert);
        for (const double price : {1849.0, 1851.25})
            tabs.DispatchTick(TickAt("XAUUSD", 1'800'000'000, price));
        ASSERT_TRUE(WaitUntil([&] { return !alerts.Fired().empty(); }));
    }

    RunLogCapture log;
    NotificationService service;  // outlives the bus it answers on
    OwnSessionBus bus;
    QTemporaryDir install;
    TQVChartXMng tabs{install.path()};
    DesktopNotifier notifier{nullptr, kNotifierBus};
    ChartAlerts alerts{install.path(), tabs, nullptr, [] { return qint64(1'800'000'000); }, &notifier};
};

TEST_F(AlertNotification, TheNotificationCarriesTheAlertWhileTheTerminalIsInTheBackground)
{
    ASSERT_TRUE(StartService());
    // The offscreen platform keeps an application active once a window was: CTest runs each case in
    // a process of its own, where none was.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        GTEST_SKIP() << "a window of an earlier test in this process made the application active";
    QSignalSpy shown(&notifier, &DesktopNotifier::Shown);
    FireAnAlert();
    ASSERT_TRUE(WaitUntil([&] { return service.calls.size() == 1 && shown.size() == 1; }));
    const QVariantList call = service.calls.front();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), QStringLiteral("zor"));
    EXPECT_EQ(call[1].toUInt(), 0u) << "a new notification";
    EXPECT_EQ(call[3].toString(), QStringLiteral("价格提醒: 黄金"));
    EXPECT_EQ(call[4].toString(), QStringLiteral("上穿 1850.00, 现价 1851.25"));
    EXPECT_TRUE(call[5].toStringList().isEmpty());
    EXPECT_EQ(call[7].toInt(), -1);
    EXPECT_EQ(shown.front().front().toUInt(), 1u) << "the service's number for it";
    EXPECT_EQ(log.count(QStringLiteral("DesktopNotifier")), 0);
}

TEST_F(AlertNotification, NoNotificationWhileTheTerminalIsTheActiveApplication)
{
    ASSERT_TRUE(StartService());
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    FireAnAlert();
    notifier.Notify(QStringLiteral("after the alert"), {});  // calls arrive in the order they were made
    ASSERT_TRUE(WaitUntil([&] { return !service.calls.isEmpty(); }));
    EXPECT_EQ(service.calls.front()[3].toString(), QStringLiteral("after the alert"));
    EXPECT_EQ(alerts.Fired().size(), 1u) << "the alert fired all the same";
}

TEST_F(AlertNotification, WithoutTheServiceTheRunLogSaysSoOnceUntilOneGetsThrough)
{
    QSignalSpy failed(&notifier, &DesktopNotifier::Failed);
    const QString logged = QStringLiteral("DesktopNotifier.Notify: org.freedesktop.DBus.Error.ServiceUnknown");
    notifier.Notify(QStringLiteral("价格提醒: 黄金"), QStringLiteral("上穿 1850.00, 现价 1851.25"));
    notifier.Notify(QStringLiteral("again"), {});
    ASSERT_TRUE(WaitUntil([&] { return failed.size() == 2; }));
    EXPECT_EQ(log.count(logged), 1) << log.text().toStdString();

    ASSERT_TRUE(StartService());
    QSignalSpy shown(&notifier, &DesktopNotifier::Shown);
    notifier.Notify(QStringLiteral("through"), {});
    ASSERT_TRUE(WaitUntil([&] { return shown.size() == 1; }));
    QDBusConnection(kServiceBus).unregisterService(kService);
    notifier.Notify(QStringLiteral("lost"), {});
    ASSERT_TRUE(WaitUntil([&] { return failed.size() == 3; }));
    EXPECT_EQ(log.count(logged), 2) << "said again after one got through";
}

TEST(AlertNotificationWithoutABus, TheRunLogSaysSo)
{
    RunLogCapture log;
    DesktopNotifier notifier(nullptr, QStringLiteral("never connected"));
    QSignalSpy failed(&notifier, &DesktopNotifier::Failed);
    notifier.Notify(QStringLiteral("价格提醒: 黄金"), QStringLiteral("上穿 1850.00"));
    notifier.Notify(QStringLiteral("价格提醒: 黄金"), QStringLiteral("上穿 1850.00"));
    EXPECT_EQ(failed.size(), 2);
    EXPECT_EQ(log.count(QStringLiteral("DesktopNotifier.Notify: no session bus")), 1);
}

}  // namespace
