/*
 * Implements the live feed client: the constructor fills the tick store, starts the clock resync
 * on a std::jthread, and builds the socket and two timers that are then moved to a QThread. On
 * that thread, Execute runs first and starts the one-second pass. Each pass reconnects an
 * unconnected socket and counts a stall once the stream has been silent for kStallSeconds. Every
 * received chunk restarts the silence clock and goes to TickDataIn. The store's FeedAlive is the
 * state other threads read, and m_timeoutCount is atomic so it can be read off the feed thread.
 */
#include "marketdata/UAcceptTick.h"

#include "marketdata/ServerClock.h"
#include "marketdata/StoppableSleep.h"
#include "shell/RunLog.h"
#include "sysinfo/AnsiText.h"
#include "sysinfo/SysInfo.h"

#include <QTcpSocket>
#include <QTimer>


namespace {

// Server-clock seconds without a received chunk after which a pass drops the connection and counts
// a stall.
constexpr qint64 kStallSeconds = 60;
// On this many stalls, a report is logged and the count starts over.
constexpr int kStallsPerReport = 5;

}  // namespace

TickerEndpoint TickerEndpoint::FromSysInfo(const TSysInfoRecord &record)
{
    TickerEndpoint endpoint;
    const std::int32_t port = record.tickerPort;
    // Anything outside 1..65535 becomes 0; for example, 70000 or -1 gives 0.
    endpoint.port = port > 0 && port <= 65535 ? quint16(port) : 0;
    // A throw leaves the failing field and every field after it empty, while the fields before it
    // keep their decoded text.
    try {
        endpoint.host = DecodeField(record.tickerHost);
        endpoint.user = DecodeField(record.tickerUser);
        endpoint.password = DecodeField(record.tickerPassword);
    } catch (const DecodeError &error) {
        WriteLog(QStringLiteral("TAcceptTick.Create") + ErrorText(error));
    }
    return endpoint;
}

TAcceptTick::TAcceptTick(const TickerEndpoint &endpoint, const ClientDataSet &products, TickDispatcher *dispatcher,
                         FeedServices services, const FeedTimings &timings)
    : m_endpoint(endpoint)
    , m_services(std::move(services))
    , m_timings(timings)
    , m_dataIn(m_store, dispatcher)
    , m_pruner(m_store)
    , m_history(m_store, m_services.fetchHistory)
{
    // The store is filled before the feed thread starts, so the first ticks find their lists.
    m_store.CreateTempTickTSL(products);
    m_clockResync = std::jthread([this](std::stop_token stop) { resyncClock(stop); });
    // Stays false until a pass sees the socket in ConnectedState.
    m_store.FeedAlive = false;
    startFeedThread();
}

TAcceptTick::~TAcceptTick()
{
    // Stopping the event loop and waiting means no socket or timer callback can run while members
    // are destroyed; QThread::finished then frees the context.
    m_thread.quit();
    m_thread.wait();
    m_store.FeedAlive = false;
}

// The socket and the timers are made here and moved to the feed thread, which frees them when
// it finishes.
void TAcceptTick::startFeedThread()
{
    // The socket and timers are children of this context, so moving it moves them all, and using
    // it as the receiver runs every lambda on the feed thread.
    auto *const context = new QObject;
    m_socket = new QTcpSocket(context);
    m_passTimer = new QTimer(context);
    m_passTimer->setInterval(m_timings.pass);
    m_connectTimer = new QTimer(context);
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(m_timings.connectTimeout);
    QObject::connect(m_passTimer, &QTimer::timeout, context, [this] { watchdogPass(); });
    QObject::connect(m_connectTimer, &QTimer::timeout, context, [this] {
        onConnectFailed(QStringLiteral("no connection within %1 ms").arg(m_timings.connectTimeout.count()));
    });
    QObject::connect(m_socket, &QTcpSocket::connected, context, [this] { onConnected(); });
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, context, [this] { onConnectFailed(m_socket->errorString()); });
    QObject::connect(m_socket, &QTcpSocket::readyRead, context, [this] { ipwIPPortDataIn(m_socket->readAll()); });
    QObject::connect(&m_thread, &QThread::finished, context, &QObject::deleteLater);
    context->moveToThread(&m_thread);
    // Queued, so Execute runs on the feed thread once its event loop is running.
    QMetaObject::invokeMethod(context, [this] { Execute(); }, Qt::QueuedConnection);
    m_thread.setObjectName(QStringLiteral("TAcceptTick"));
    m_thread.start();
}

void TAcceptTick::Execute()
{
    connect();
    // The silence clock starts here, so a feed that never connects still counts a stall every 60
    // s.
    m_lastDataTime = ServerClockSeconds();
    m_pruner.Start();
    if (m_services.started)
        m_services.started();
    m_passTimer->start();
}

// Connects without blocking the thread; the login lines go out once connected. A failure is
// logged and the next pass tries again.
void TAcceptTick::connect()
{
    // Each connection attempt starts the data handler afresh.
    m_dataIn.Reset();
    // Marks the attempt, so onConnectFailed acts only on failures of this attempt.
    m_connecting = true;
    m_connectTimer->start();
    m_socket->connectToHost(m_endpoint.host, m_endpoint.port);
}

void TAcceptTick::onConnected()
{
    m_connecting = false;
    m_connectTimer->stop();
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    // The login is the user line, then the password line, each ended by CR LF.
    m_socket->write(ansi::fromUnicode(m_endpoint.user) + "\r\n" + ansi::fromUnicode(m_endpoint.password) + "\r\n");
}

// An error of an open connection is no connect failure: the next pass finds it closed.
void TAcceptTick::onConnectFailed(const QString &reason)
{
    if (!m_connecting)
        return;
    dropConnection();
    WriteLog(QStringLiteral("TAcceptTick.connect") + reason);
}

void TAcceptTick::dropConnection()
{
    m_connecting = false;
    m_connectTimer->stop();
    // The abort leaves the socket unconnected, so the next pass's checkConnection connects again.
    m_socket->abort();
}

void TAcceptTick::watchdogPass()
{
    checkConnection();
    const qint64 now = ServerClockSeconds();
    // Example: the last data came at 1000 and a pass at 1060 counts a stall. Resetting
    // m_lastDataTime makes the next stall wait another 60 s, so five stalls take about five
    // minutes.
    if (now - m_lastDataTime >= kStallSeconds) {
        m_store.FeedAlive = false;
        dropConnection();
        m_lastDataTime = now;
        ++m_timeoutCount;
    }
    if (m_timeoutCount == kStallsPerReport) {
        m_store.FeedAlive = false;
        m_timeoutCount = 0;
        WriteLog(QStringLiteral("TAcceptTick.Execute ：读取行情数据错误 timeoutCount=5"));
    }
}

// A closed connection is no live feed, whatever the stall count says.
void TAcceptTick::checkConnection()
{
    // This runs before the stall check, so FeedAlive follows the socket state on every pass.
    switch (m_socket->state()) {
    case QAbstractSocket::ConnectedState:
        m_store.FeedAlive = true;
        break;
    case QAbstractSocket::UnconnectedState:
        m_store.FeedAlive = false;
        connect();
        break;
    default:
        break;  // still connecting, or closing
    }
}

void TAcceptTick::ipwIPPortDataIn(QByteArrayView chunk)
{
    // Any chunk counts as data, even part of a line.
    m_lastDataTime = ServerClockSeconds();
    // A handler error is logged and dropped, so later chunks are still handled.
    try {
        m_dataIn.Handle(chunk);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TAcceptTick.ipwIPPortDataIn") + ErrorText(error));
    }
}

void TAcceptTick::resyncClock(const std::stop_token &stop)
{
    // Resyncs each interval until a stop is requested.
    while (SleepUnlessStopped(stop, m_timings.clockResync)) {
        if (m_services.syncServerClock)
            m_services.syncServerClock();
    }
}
