/*
 * Runs the SuperTCP protocol over a SocketConnection on the channel's thread. exchange opens the
 * connection and does the handshake when needed, sends the request as a numbered package, then
 * reads frames until an answer or a refusal for that id turns up. processArrivedBytes also runs on
 * readyRead between calls, so events, pings and answers land in shared state (the frame reader,
 * m_answers, m_refusals, m_failure) that exchange inspects later. A single-shot timer drives the
 * keep-alive and is rearmed after each check. closeConnection resets all of this, so the next
 * request reconnects cleanly.
 */
#include "serverlink/SuperTcpChannel.h"

#include "shell/RunLog.h"
#include "wire/ChannelError.h"

#include <QTimer>

#include <algorithm>

using namespace supertcp;

SuperTcpChannel::SuperTcpChannel(const QUuid &clientId, std::chrono::milliseconds timeout)
    : ClientChannel(timeout)
    , m_clientId(clientId)
{
    // The socket and the timer are made on the channel's thread with context() as parent, so their
    // signals and waits belong to that thread.
    runOnChannelThread([this] {
        m_connection = std::make_unique<SocketConnection>(context(), abandonedFlag());
        // Events and pings also arrive between calls.
        QObject::connect(m_connection->socket(), &QTcpSocket::readyRead, context(), [this] {
            // Until the handshake is done, readHandshake reads the bytes itself. Parsing them here
            // as frames would misread the handshake.
            if (m_handshakeDone)
                processArrivedBytes();
        });
        m_keepAliveTimer = new QTimer(context());
        m_keepAliveTimer->setSingleShot(true);
        QObject::connect(m_keepAliveTimer, &QTimer::timeout, context(), [this] { keepAlive(); });
    });
}

SuperTcpChannel::~SuperTcpChannel()
{
    shutdown();
}

void SuperTcpChannel::setAddress(const QString &host, quint16 port)
{
    runOnChannelThread([&] { m_connection->setAddress(host, port); });
}

void SuperTcpChannel::setEventHandler(EventHandler handler)
{
    runOnChannelThread([&] { m_eventHandler = std::move(handler); });
}

void SuperTcpChannel::setKeepAlive(std::chrono::milliseconds pingFrequency, std::chrono::milliseconds pingTimeout)
{
    runOnChannelThread([&] {
        m_pingFrequency = pingFrequency;
        m_pingTimeout = pingTimeout;
        // A running timer is rescheduled with the new periods. A stopped one is left alone and is
        // started again by the next handshake.
        if (m_keepAliveTimer->isActive())
            scheduleKeepAlive();
    });
}

QUuid SuperTcpChannel::agreedClientId() const
{
    QUuid agreed;
    runOnChannelThread([&] { agreed = m_agreedClientId; });
    return agreed;
}

void SuperTcpChannel::closeConnection()
{
    m_keepAliveTimer->stop();
    m_connection->close();
    m_handshakeDone = false;
    m_handshakeBytes.clear();
    // The reader starts afresh, because bytes of a half-read frame belonged to the old connection.
    // Answers and refusals held for that connection's ids are dropped with it.
    m_reader = FrameReader();
    m_answers.clear();
    m_refusals.clear();
    m_failure.clear();
}

void SuperTcpChannel::open(const QDeadlineTimer &deadline)
{
    // Both checks matter: a connection that is open but not past the handshake is torn down and
    // opened again.
    if (m_connection->isOpen() && m_handshakeDone)
        return;
    closeConnection();
    m_connection->open(deadline);
    m_connection->write(Handshake{m_clientId, kMaxPackageSize}.toBytes(), deadline);
    readHandshake(deadline);
}

void SuperTcpChannel::readHandshake(const QDeadlineTimer &deadline)
{
    while (true) {
        // Handshake bytes may arrive in pieces. They accumulate until fromBytes can parse a whole
        // handshake, and read throws once the deadline passes.
        m_handshakeBytes.append(m_connection->read(deadline));
        std::optional<Handshake> handshake = Handshake::fromBytes(m_handshakeBytes);
        if (!handshake)
            continue;
        m_agreedClientId = handshake->clientId;
        // Frames the server sent right behind the handshake in the same read are kept for the
        // frame reader.
        m_reader.append(QByteArrayView(m_handshakeBytes).sliced(kHandshakeSize));
        m_handshakeBytes.clear();
        m_handshakeDone = true;
        m_lastExchange = m_lastArrival = Clock::now();
        scheduleKeepAlive();
        return;
    }
}

QByteArray SuperTcpChannel::exchange(const QByteArray &request, const QDeadlineTimer &deadline)
{
    try {
        open(deadline);
        const qint32 id = m_ids.next();
        send(Frame::package(id, request));
        while (true) {
            // Each round first parses whatever is buffered, including the bytes the last read
            // added, then looks for this id's outcome. Only when none is there does it block in
            // read.
            processArrivedBytes();
            if (!m_failure.isEmpty())
                throw ChannelError::framing(m_failure);
            if (m_refusals.contains(id))
                throw ChannelError::network(QStringLiteral("the server refused the request (reason %1)").arg(m_refusals.take(id)));
            if (m_answers.contains(id))
                return m_answers.take(id);
            receive(m_connection->read(deadline));
        }
    } catch (const ChannelError &) {
        // Any failure, including a framing error or a passed deadline, discards the connection.
        // The next exchange reconnects and does the handshake again.
        closeConnection();
        throw;
    }
}

void SuperTcpChannel::receive(const QByteArray &bytes)
{
    // Empty reads do not count as traffic for the keep-alive.
    if (!bytes.isEmpty())
        m_lastExchange = m_lastArrival = Clock::now();
    m_reader.append(bytes);
}

void SuperTcpChannel::processArrivedBytes()
{
    receive(m_connection->readAvailable());
    try {
        while (std::optional<Frame> frame = m_reader.takeFrame())
            handleFrame(*frame);
    } catch (const ChannelError &error) {
        // This can run from readyRead with no caller to throw to. The error is therefore stored
        // for the next exchange to raise, and the socket is closed.
        m_failure = ErrorText(error);
        m_connection->close();
    }
}

void SuperTcpChannel::handleFrame(const Frame &frame)
{
    switch (frame.command) {
    case Command::Package:
        // Every package, answer or event, is acknowledged before it is used.
        send(Frame::ack(frame.id));
        // Negative ids are server events. Without a handler they are acknowledged and dropped.
        if (frame.id < 0) {
            if (m_eventHandler)
                m_eventHandler(frame.payload);
        } else {
            m_answers.insert(frame.id, frame.payload);
        }
        return;
    case Command::NoAck:
        m_refusals.insert(frame.id, frame.reason);
        return;
    case Command::Ping:
        // The pong carries the ping's id.
        send({Command::Pong, frame.id, {}, 0});
        return;
    case Command::Ack:
    case Command::Pong:
    case Command::Options:
        return;  // this client announces no options, so it has none to take up
    }
}

void SuperTcpChannel::send(const Frame &frame)
{
    // Queued on the socket without a blocking wait. Only m_lastExchange moves, since sending says
    // nothing about the server being alive.
    m_connection->socket()->write(frame.toBytes());
    m_lastExchange = Clock::now();
}

void SuperTcpChannel::keepAlive()
{
    if (!m_handshakeDone || !m_connection->isOpen())
        return;
    const Clock::time_point now = Clock::now();
    // With the defaults of 60 s and 90 s, a ping goes out after 60 s without traffic either way.
    // If the server then stays silent until 90 s after its last bytes, the connection is dropped.
    if (now - m_lastArrival >= m_pingTimeout) {
        dropSilentConnection();
        return;
    }
    if (now - m_lastExchange >= m_pingFrequency)
        send({Command::Ping, ++m_pingNumber, {}, 0});
    scheduleKeepAlive();
}

// For the next ping or the time-out, whichever is due first; traffic meanwhile moves both, so
// the timer may fire early and look again.
void SuperTcpChannel::scheduleKeepAlive()
{
    const Clock::time_point due = std::min(m_lastExchange + m_pingFrequency, m_lastArrival + m_pingTimeout);
    // ceil keeps the timer from firing a fraction of a millisecond before the due time. A due time
    // already passed gives 0, so the timer fires at once.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now());
    m_keepAliveTimer->start(std::max(wait, std::chrono::milliseconds(0)));
}

void SuperTcpChannel::dropSilentConnection()
{
    send({Command::NoAck, 0, {}, quint8(NoAckReason::Timeout)});
    // Closing drops what the socket still holds; the refusal goes out first.
    m_connection->socket()->flush();
    closeConnection();
}
