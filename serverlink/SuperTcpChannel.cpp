#include "SuperTcpChannel.h"

#include "ChannelError.h"

using namespace supertcp;

SuperTcpChannel::SuperTcpChannel(const QUuid &clientId, std::chrono::milliseconds timeout)
    : ClientChannel(timeout)
    , m_clientId(clientId)
{
    runOnChannelThread([this] {
        m_connection = std::make_unique<SocketConnection>(context());
        // Events and pings also arrive between calls.
        QObject::connect(m_connection->socket(), &QTcpSocket::readyRead, context(), [this] {
            if (m_handshakeDone)
                processArrivedBytes();
        });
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

QUuid SuperTcpChannel::agreedClientId() const
{
    QUuid agreed;
    runOnChannelThread([&] { agreed = m_agreedClientId; });
    return agreed;
}

void SuperTcpChannel::closeConnection()
{
    m_connection->close();
    m_handshakeDone = false;
    m_handshakeBytes.clear();
    m_reader = FrameReader();
    m_answers.clear();
    m_refusals.clear();
    m_failure.clear();
}

void SuperTcpChannel::open(const QDeadlineTimer &deadline)
{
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
        m_handshakeBytes.append(m_connection->read(deadline));
        std::optional<Handshake> handshake = Handshake::fromBytes(m_handshakeBytes);
        if (!handshake)
            continue;
        m_agreedClientId = handshake->clientId;
        m_reader.append(QByteArrayView(m_handshakeBytes).sliced(kHandshakeSize));
        m_handshakeBytes.clear();
        m_handshakeDone = true;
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
            processArrivedBytes();
            if (!m_failure.isEmpty())
                throw ChannelError::framing(m_failure);
            if (m_refusals.contains(id))
                throw ChannelError::network(QStringLiteral("the server refused the request (reason %1)").arg(m_refusals.take(id)));
            if (m_answers.contains(id))
                return m_answers.take(id);
            m_reader.append(m_connection->read(deadline));
        }
    } catch (const ChannelError &) {
        closeConnection();
        throw;
    }
}

void SuperTcpChannel::processArrivedBytes()
{
    m_reader.append(m_connection->readAvailable());
    try {
        while (std::optional<Frame> frame = m_reader.takeFrame())
            handleFrame(*frame);
    } catch (const ChannelError &error) {
        m_failure = QString::fromUtf8(error.what());
        m_connection->close();
    }
}

void SuperTcpChannel::handleFrame(const Frame &frame)
{
    switch (frame.command) {
    case Command::Package:
        send(Frame::ack(frame.id));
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
    m_connection->socket()->write(frame.toBytes());
}
