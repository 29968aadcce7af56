/*
 * Prepares a demo installation that talks to a sandbox server on loopback. Free ports are found by
 * listening on them and holding each listener until every port is chosen. The shipped system
 * information descriptions get those ports written into them, are built into the installation's
 * files, and are joined by the registration record and a default zor.ini. Errors are gathered
 * rather than stopping the work. DemoClockStart picks where a new sandbox clock begins when the
 * machine's time falls outside trading hours.
 */
#include "sandbox/demo/DemoSetup.h"

#include "tools/SysInfoDescription.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace {

// Bounds how many ports FreePair tries before it gives up with 0.
constexpr int kAttempts = 50;
const QString kLoopback = QStringLiteral("127.0.0.1");

std::unique_ptr<QTcpServer> Listen(int port)
{
    auto server = std::make_unique<QTcpServer>();
    if (!server->listen(QHostAddress::LocalHost, quint16(port)))
        return nullptr;
    return server;
}

// A free port whose next one is free too; both stay held in `held`.
int FreePair(std::vector<std::unique_ptr<QTcpServer>> &held)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::unique_ptr<QTcpServer> first = Listen(0);
        if (!first)
            return 0;
        const int port = first->serverPort();
        // 65535 has no next port, so that port only counts as a failed attempt.
        std::unique_ptr<QTcpServer> next = port < 65535 ? Listen(port + 1) : nullptr;
        // The first port stays held even when its next one is taken, so a later attempt cannot
        // draw it again.
        held.push_back(std::move(first));
        if (next) {
            held.push_back(std::move(next));
            return port;
        }
    }
    return 0;
}

bool WriteFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Succeeds only when every byte is written. Truncate drops whatever the file held before.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The remembered account of a new demo installation: the practice account, with its password
// typed at the login.
const QByteArray kDemoZorIni = "[user]\nsave=1\nusertype=0\nuserID=MN2001\n";

}  // namespace

std::optional<DemoPorts> FreeDemoPorts()
{
    // Every port stays held until all are chosen, so that none is chosen twice.
    std::vector<std::unique_ptr<QTcpServer>> held;
    DemoPorts ports;
    ports.ticker = FreePair(held);
    for (int *port : {&ports.superTcp, &ports.tcp, &ports.http, &ports.event, &ports.update}) {
        // Holding each listener keeps its port from being drawn again. All of them are released
        // when `held` is destroyed on return.
        const std::unique_ptr<QTcpServer> &server = held.emplace_back(Listen(0));
        if (!server)
            return std::nullopt;
        *port = server->serverPort();
    }
    // Checked after the loop, so a failed ticker pair still gives nullopt even when the other five
    // ports were found.
    if (ports.ticker == 0)
        return std::nullopt;
    return ports;
}

QByteArray DescriptionWithPorts(const QByteArray &description, const DemoPorts &ports)
{
    const auto address = [](int port) { return QStringLiteral("%1:%2").arg(kLoopback).arg(port); };
    const QList<QPair<QString, QString>> values = {
        {QStringLiteral("supertcp_server"), address(ports.superTcp)},
        {QStringLiteral("tcp_server"), address(ports.tcp)},
        {QStringLiteral("http_server"), address(ports.http)},
        {QStringLiteral("event_port"), QString::number(ports.event)},
        {QStringLiteral("ticker_host"), kLoopback},
        {QStringLiteral("ticker_port"), QString::number(ports.ticker)},
        {QStringLiteral("update_host"), kLoopback},
        {QStringLiteral("update_port"), QString::number(ports.update)},
        {QStringLiteral("fund_page_address"), QStringLiteral("http://%1/fund").arg(address(ports.http))},
    };
    QString text = QString::fromUtf8(description);
    for (const auto &[key, value] : values) {
        const QRegularExpression line(QStringLiteral("^(%1\\s*=).*$").arg(key), QRegularExpression::MultilineOption);
        text.replace(line, QStringLiteral("\\1 ") + value);
    }
    return text.toUtf8();
}

QStringList WriteDemoInstallation(const QString &shippedDir, const QString &installDir, const DemoPorts &ports)
{
    const QDir shipped(shippedDir);
    const QDir installation(installDir);
    if (!QDir().mkpath(installDir))
        return {QStringLiteral("cannot make the demo installation ") + installDir};
    QStringList errors;
    const QList<QPair<QString, QString>> systemFiles = {{QStringLiteral("sysinfo.txt"), QStringLiteral("sysinfo.qv")},
                                                        {QStringLiteral("sysinfomn.txt"), QStringLiteral("sysinfomn.qv")}};
    for (const auto &[descriptionName, fileName] : systemFiles) {
        const QByteArray description = ReadFile(shipped.filePath(descriptionName));
        // A missing description and an empty one both land here.
        if (description.isEmpty()) {
            errors << QStringLiteral("no demo description ") + shipped.filePath(descriptionName);
            continue;
        }
        const sysinfotool::Creation made = sysinfotool::createFromDescription(DescriptionWithPorts(description, ports), shipped);
        for (const QString &error : made.errors)
            errors << descriptionName + QStringLiteral(": ") + error;
        // The file is written only when building it raised no errors.
        if (made.errors.isEmpty() && !WriteFile(installation.filePath(fileName), made.file))
            errors << QStringLiteral("cannot write ") + installation.filePath(fileName);
    }
    const QString registration = installation.filePath(QStringLiteral("MNcust.dat"));
    // The old copy is removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(registration);
    if (!QFile::copy(shipped.filePath(QStringLiteral("MNcust.dat")), registration))
        errors << QStringLiteral("cannot copy MNcust.dat into ") + installDir;
    const QString zorIni = installation.filePath(QStringLiteral("zor.ini"));
    // An existing zor.ini is kept, so a user's own login settings survive each run.
    if (!QFile::exists(zorIni) && !WriteFile(zorIni, kDemoZorIni))
        errors << QStringLiteral("cannot write ") + zorIni;
    return errors;
}

QDateTime DemoClockStart(const QDateTime &now)
{
    const int day = now.date().dayOfWeek();
    const int hour = now.time().hour();
    const QTime morning(10, 0);
    // Sunday (7) moves ahead 1 day, and Saturday (6) from 04:00 moves ahead 2 days. Both land on
    // Monday at 10:00.
    if (day == Qt::Sunday || (day == Qt::Saturday && hour >= 4))
        return QDateTime(now.date().addDays(8 - day), morning);
    // Before 08:00 on a Monday, the clock starts at 10:00 on the same day.
    if (day == Qt::Monday && hour < 8)
        return QDateTime(now.date(), morning);
    return {};
}
