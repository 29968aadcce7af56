/*
 * Builds the running server from its settings, restores the clock offset stored in the database,
 * and binds the four service listeners, the ticker feed and the chart history port. A 250 ms timer
 * then settles due orders and runs commands that separate operator processes queued in the
 * operator_commands table. Every clock move goes through advanceClock, which stores the new offset
 * and settles whatever became due.
 */
#include "sandbox/SandboxServer.h"

#include "sandbox/SandboxError.h"
#include "sandbox/SandboxSeed.h"

namespace {

const QString kClockOffset = QStringLiteral("clock_offset_ms");
const QString kOperator = QStringLiteral("运营中心");

// Other processes call this through the operatorcommand functions; the running server picks the
// row up on a later tick.
void addCommand(SandboxDatabase &database, const QString &command, const QString &argument, const QString &argument2)
{
    database.exec(QStringLiteral("INSERT INTO operator_commands (command, argument, argument2) VALUES (?, ?, ?)"),
                  {command, argument, argument2});
}

}  // namespace

// Members are built in declaration order, not in the order of this list, so m_hub exists before
// m_service and the listeners receive it.
SandboxServer::SandboxServer(const SandboxSettings &settings, QObject *parent)
    : QObject(parent)
    , m_database(settings.databasePath)
    , m_market(m_database, settings.seed)
    , m_service(m_database, m_clock, m_market, m_hub)
    , m_fundPage(m_database, m_clock)
    , m_superTcp(SandboxListener::Transport::SuperTcp, false, m_service, m_hub)
    , m_tcp(SandboxListener::Transport::Tcp, false, m_service, m_hub)
    , m_http(SandboxListener::Transport::Http, false, m_service, m_hub, &m_fundPage)
    , m_events(SandboxListener::Transport::SuperTcp, true, m_service, m_hub)
    , m_ticker(m_market, m_clock, {settings.tickerUser, settings.tickerPassword}, settings.tickerRate)
    , m_chartHistory(m_database, m_clock, m_market)
{
    const QString storedOffset = m_database.setting(kClockOffset);
    // An empty stored offset marks a database no server has run on; only then may startClockAt
    // place the clock. An empty string parses as 0 on the next line.
    m_clockPlaceable = storedOffset.isEmpty();
    m_clock.setOffsetMs(storedOffset.toLongLong());
    listenOn(m_superTcp, settings.host, settings.superTcpPort);
    listenOn(m_tcp, settings.host, settings.tcpPort);
    listenOn(m_http, settings.host, settings.httpPort);
    listenOn(m_events, settings.host, settings.eventPort);
    listenOn(m_ticker, settings.host, settings.tickerPort);
    // Terminals find the chart history one port above the ticker.
    listenOn(m_chartHistory, settings.host, settings.chartHistoryPort >= 0 ? settings.chartHistoryPort : m_ticker.port() + 1);
    // Stored once the server runs: from then on the database keeps its clock.
    catchUpWithDatabase();
    // Writes the offset even when it did not move, so the next start finds it set and keeps this
    // database's clock.
    advanceClock(0);
    connect(&m_timer, &QTimer::timeout, this, &SandboxServer::tick);
    m_timer.start(250);
}

template <class Listener>
void SandboxServer::listenOn(Listener &listener, const QString &host, int port)
{
    if (!listener.listen(QHostAddress(host), quint16(port)))
        throw SandboxError(QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(listener.errorString()));
}

// The offset is stored before settling, so a restart resumes from the moved clock even if settling
// throws.
void SandboxServer::advanceClock(qint64 seconds)
{
    m_clock.advance(seconds);
    m_database.setSetting(kClockOffset, QString::number(m_clock.offsetMs()));
    m_service.settleDueOrders();
}

// The stored offset keeps the clock going from where it was; a machine clock set back since
// (or a clock an older server placed back) would leave it behind what was recorded.
void SandboxServer::catchUpWithDatabase()
{
    // If the latest recorded second is 1000 and the clock reads 900, the clock advances by 100.
    const qint64 behind = m_database.latestRecordedSecond() - m_clock.nowSeconds();
    if (behind > 0)
        advanceClock(behind);
}

bool SandboxServer::startClockAt(const QDateTime &wallClock)
{
    if (!m_clockPlaceable)
        return false;
    // Placing is allowed once per start; a second call returns false.
    m_clockPlaceable = false;
    const qint64 before = m_clock.nowSeconds();
    m_clock.setNow(wallClock);
    // The history moves by the same amount as the clock. If the clock moves 86400 seconds ahead,
    // every seeded date moves one day ahead too.
    RedateDemoData(m_database, m_clock.nowSeconds() - before);
    // An older server may have left orders on the database without keeping a clock.
    catchUpWithDatabase();
    advanceClock(0);
    return true;
}

void SandboxServer::tick()
{
    // Both steps throw through to the warning below, so one failure does not stop the timer.
    try {
        runOperatorCommands();
        m_service.settleDueOrders();
    } catch (const std::exception &error) {
        qWarning("zord: %s", error.what());  // the next tick tries again
    }
}

void SandboxServer::runOperatorCommands()
{
    const QList<QVariantList> commands =
        m_database.rows(QStringLiteral("SELECT id, command, argument, argument2 FROM operator_commands ORDER BY id"));
    for (const QVariantList &command : commands) {
        // Each row is deleted before it runs, so a command whose run throws is not repeated. Rows
        // after it stay in the table and are read again on the next tick.
        m_database.exec(QStringLiteral("DELETE FROM operator_commands WHERE id = ?"), {command[0]});
        runOperatorCommand(command[1].toString(), command[2].toString(), command[3].toString());
    }
}

// Unknown commands are dropped without effect. For "clock", an argument that does not parse
// advances by 0, which still stores the offset and settles due orders.
void SandboxServer::runOperatorCommand(const QString &command, const QString &argument, const QString &argument2)
{
    if (command == QLatin1String("broadcast"))
        m_service.broadcast(argument, argument2, kOperator);
    else if (command == QLatin1String("shutdown"))
        m_service.shutDown(argument, argument2);
    else if (command == QLatin1String("clock"))
        advanceClock(argument.toLongLong());
}

namespace operatorcommand {

void Broadcast(SandboxDatabase &database, const QString &subject, const QString &content)
{
    addCommand(database, QStringLiteral("broadcast"), subject, content);
}

void ShutDown(SandboxDatabase &database, const QString &clientId, const QString &reason)
{
    addCommand(database, QStringLiteral("shutdown"), clientId, reason);
}

void AdvanceClock(SandboxDatabase &database, qint64 seconds)
{
    addCommand(database, QStringLiteral("clock"), QString::number(seconds), QString());
}

}  // namespace operatorcommand
