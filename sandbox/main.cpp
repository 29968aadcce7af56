// zord: the sandbox trading server, and the operator's commands for a running one.
//
//   zord [serve] [--config FILE] [--db PATH] [--host H] [--supertcp-port N] [--tcp-port N]
//                [--http-port N] [--event-port N] [--ticker-port N] [--history-port N] [--seed N] [--fresh]
//                [--clock "yyyy-MM-dd HH:mm:ss"]
//   zord broadcast [--db PATH] SUBJECT CONTENT   send a system broadcast to every client
//   zord shutdown [--db PATH] [CLIENT [REASON]]  order one client ("{GUID}") or all ("*") to end
//   zord clock [--db PATH] SECONDS               move the server clock forward
//
// Port 0 takes a free port; the ports in use are printed on the first line of output. --clock
// places the clock of a new database only: a database that has run keeps its clock going. The
// operator commands say on one line what they left for the server; errors go to stderr.

#include "sandbox/SandboxError.h"
#include "sandbox/SandboxServer.h"
#include "sandbox/SandboxSettings.h"
#include "shell/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

struct Option {
    const char *name;
    const char *description;
    const char *valueName;
};

const Option kOptions[] = {
    {"config", "Settings file with a [zord] section.", "file"},
    {"db", "The SQLite database (created and seeded when new).", "path"},
    {"host", "Address to listen on.", "host"},
    {"supertcp-port", "SuperTCP request port.", "port"},
    {"tcp-port", "Plain TCP request port.", "port"},
    {"http-port", "HTTP request port.", "port"},
    {"event-port", "Event port (SuperTCP).", "port"},
    {"ticker-port", "Ticker feed port.", "port"},
    {"history-port", "Chart history port (default: the ticker port + 1).", "port"},
    {"seed", "Seed of the price walk.", "number"},
    {"clock", "Start a new database's server clock at this wall-clock time (yyyy-MM-dd HH:mm:ss).", "time"},
};

SandboxSettings settingsFrom(const QCommandLineParser &parser)
{
    SandboxSettings settings;
    if (parser.isSet("config"))
        settings.readFile(parser.value("config"));
    const auto port = [&](const char *name, int &target) {
        if (parser.isSet(name))
            target = parser.value(name).toInt();
    };
    if (parser.isSet("db"))
        settings.databasePath = parser.value("db");
    if (parser.isSet("host"))
        settings.host = parser.value("host");
    port("supertcp-port", settings.superTcpPort);
    port("tcp-port", settings.tcpPort);
    port("http-port", settings.httpPort);
    port("event-port", settings.eventPort);
    port("ticker-port", settings.tickerPort);
    port("history-port", settings.chartHistoryPort);
    if (parser.isSet("seed"))
        settings.seed = parser.value("seed").toULongLong();
    return settings;
}

const QString kClockFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

void say(FILE *stream, const QString &message)
{
    std::fprintf(stream, "zord: %s\n", qPrintable(message));
    std::fflush(stream);
}

int fail(const QString &message)
{
    say(stderr, message);
    return 1;
}

int serve(const QCommandLineParser &parser, const SandboxSettings &settings)
{
    const QDateTime start = QDateTime::fromString(parser.value("clock"), kClockFormat);
    if (parser.isSet("clock") && !start.isValid())
        return fail(QStringLiteral("--clock wants \"%1\"").arg(kClockFormat));
    if (parser.isSet("fresh"))
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(settings.databasePath + suffix);
    SandboxServer server(settings);
    if (start.isValid() && !server.startClockAt(start))
        say(stderr, QStringLiteral("--clock ignored: %1 has run before, and its clock goes on from %2, never behind its latest order "
                                   "or funds entry; add --fresh for a new database starting at %3")
                        .arg(settings.databasePath, server.clock().now().toString(kClockFormat), parser.value("clock")));
    std::printf("zord listening on %s: supertcp %d tcp %d http %d events %d ticker %d history %d; database %s\n",
                qPrintable(settings.host), server.superTcpPort(), server.tcpPort(), server.httpPort(), server.eventPort(),
                server.tickerPort(), server.chartHistoryPort(), qPrintable(settings.databasePath));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

QString terminalsMeant(const QString &clientId)
{
    return clientId == QLatin1String("*") ? QStringLiteral("every connected terminal") : QStringLiteral("the terminal ") + clientId;
}

struct OperatorCommand {
    std::function<void(SandboxDatabase &)> queue;
    QString confirmation;
};

std::optional<OperatorCommand> operatorCommandFrom(const QString &command, const QStringList &arguments)
{
    if (command == QLatin1String("broadcast") && arguments.size() == 2)
        return OperatorCommand{[=](SandboxDatabase &database) { operatorcommand::Broadcast(database, arguments[0], arguments[1]); },
                               QStringLiteral("broadcast queued for every connected terminal: ") + arguments[0]};
    if (command == QLatin1String("shutdown") && arguments.size() <= 2) {
        const QString clientId = arguments.value(0, QStringLiteral("*"));
        const QString reason = arguments.value(1);
        return OperatorCommand{[=](SandboxDatabase &database) { operatorcommand::ShutDown(database, clientId, reason); },
                               QStringLiteral("shutdown queued for ") + terminalsMeant(clientId) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason)};
    }
    const qint64 seconds = arguments.value(0).toLongLong();
    if (command == QLatin1String("clock") && arguments.size() == 1 && seconds > 0)
        return OperatorCommand{[=](SandboxDatabase &database) { operatorcommand::AdvanceClock(database, seconds); },
                               QStringLiteral("clock move of %1 s forward queued; the server settles what falls due").arg(seconds)};
    return std::nullopt;
}

// The running server picks the command up from the database. A missing database would be made
// anew, and the command reach no server.
int runOperatorCommand(const QString &command, const QStringList &arguments, const SandboxSettings &settings)
{
    const std::optional<OperatorCommand> operatorCommand = operatorCommandFrom(command, arguments);
    if (!operatorCommand)
        return fail(QStringLiteral("wrong arguments for %1; see zord --help").arg(command));
    if (!QFileInfo::exists(settings.databasePath))
        return fail(QStringLiteral("no database %1; give the --db of the running server").arg(settings.databasePath));
    SandboxDatabase database(settings.databasePath);
    operatorCommand->queue(database);
    say(stdout, operatorCommand->confirmation);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zord"));
    QCoreApplication::setApplicationVersion(ProgramVersion());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The sandbox trading server. Commands: serve (default), broadcast SUBJECT CONTENT,"
                                                    " shutdown [CLIENT [REASON]], clock SECONDS."));
    parser.addHelpOption();
    parser.addVersionOption();
    for (const Option &option : kOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), QString::fromLatin1(option.description),
                                            QString::fromLatin1(option.valueName)));
    parser.addOption(QCommandLineOption(QStringLiteral("fresh"), QStringLiteral("Start from a new demo database.")));
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("serve, broadcast, shutdown or clock"));
    parser.process(application);

    QStringList arguments = parser.positionalArguments();
    const QString command = arguments.isEmpty() ? QStringLiteral("serve") : arguments.takeFirst();
    try {
        const SandboxSettings settings = settingsFrom(parser);
        if (command == QLatin1String("serve"))
            return arguments.isEmpty() ? serve(parser, settings) : fail(QStringLiteral("serve takes no arguments"));
        return runOperatorCommand(command, arguments, settings);
    } catch (const SandboxError &error) {
        return fail(error.message());
    }
}
