/*
 * Accepts TCP connections for one transport and wraps each socket in a connection object parented
 * to it, so the object is deleted with the socket. Each connection type collects incoming bytes
 * with its own framing reader, passes every complete request body to RemoteService::answer and
 * writes the framed reply back. HTTP connections may route fund-page paths elsewhere and close
 * after a non-keep-alive request. SuperTcp connections first complete a handshake, then answer
 * packages and pings, and when pushing is on they register with the event hub to send events as
 * frames with negative ids.
 */
#include "sandbox/SandboxListener.h"

#include "sandbox/EventHub.h"
#include "sandbox/FundPage.h"
#include "sandbox/RemoteService.h"
#include "wire/ChannelError.h"
#include "wire/HttpFraming.h"
#include "wire/LengthPrefixedFraming.h"
#include "wire/SuperTcpFraming.h"

#include <QTcpSocket>

#include <limits>

namespace {

// One client's connection: collects its bytes and answers each whole request.
class Connection : public QObject {
public:
    Connection(QTcpSocket *socket, RemoteService &service)
        : QObject(socket)
        , m_socket(socket)
        , m_service(service)
        , m_peer(socket->peerAddress().toString())
    {
        connect(socket, &QTcpSocket::readyRead, this, [this] {
            try {
                // readAll takes everything buffered, so one call may carry part of a request or
                // several requests.
                received(m_socket->readAll());
            } catch (const std::exception &) {
                drop();  // broken framing: this peer goes, the others stay
            }
        });
    }

protected:
    virtual void received(const QByteArray &bytes) = 0;
    QByteArray answer(const QByteArray &request) { return m_service.answer(request, m_peer); }
    void send(const QByteArray &bytes) { m_socket->write(bytes); }
    // Closes once what was sent has gone out.
    void drop() { m_socket->disconnectFromHost(); }
    bool isOpen() const { return m_socket->state() == QAbstractSocket::ConnectedState; }

private:
    QTcpSocket *m_socket;
    RemoteService &m_service;
    QString m_peer;
};

// Requests for the fund page go to the page; every other POST body is a remote call.
class HttpConnection : public Connection {
public:
    HttpConnection(QTcpSocket *socket, RemoteService &service, FundPage *fundPage)
        : Connection(socket, service)
        , m_fundPage(fundPage)
    {
    }

protected:
    void received(const QByteArray &bytes) override
    {
        m_parser.append(bytes);
        // One read may hold several pipelined requests. After each complete request is answered,
        // the bytes past its end seed a fresh parser, and the loop ends when only an incomplete
        // request remains.
        while (m_parser.isComplete()) {
            if (!answerRequest()) {
                drop();
                return;
            }
            const QByteArray rest = m_parser.takeRest();
            m_parser = http::MessageParser(http::MessageParser::Kind::Request);
            m_parser.append(rest);
        }
    }

private:
    // Answers the whole request in the parser; false when the connection is to close.
    bool answerRequest()
    {
        if (m_fundPage && FundPage::serves(m_parser.path())) {
            send(m_fundPage->answer(m_parser));
            return m_parser.keepAlive();
        }
        // Outside the fund page, any method but POST gets a 405 with keep-alive off, and the
        // connection closes.
        if (m_parser.method() != "POST") {
            send(http::response(405, "Only POST requests are served", false));
            return false;
        }
        send(http::response(200, answer(m_parser.body()), m_parser.keepAlive()));
        return m_parser.keepAlive();
    }

    FundPage *m_fundPage;
    http::MessageParser m_parser{http::MessageParser::Kind::Request};
};

class TcpConnection : public Connection {
public:
    using Connection::Connection;

protected:
    void received(const QByteArray &bytes) override
    {
        m_reader.append(bytes);
        // Complete messages are answered in arrival order; a partial message stays in the reader
        // until more bytes arrive.
        while (const std::optional<QByteArray> request = m_reader.takeMessage())
            send(lengthprefixed::frame(answer(*request)));
    }

private:
    lengthprefixed::FrameReader m_reader;
};

class SuperTcpConnection : public Connection {
public:
    SuperTcpConnection(QTcpSocket *socket, RemoteService &service, EventHub *events)
        : Connection(socket, service)
        , m_events(events)
    {
    }
    ~SuperTcpConnection() override
    {
        // This removes the hub's callback, which captures this, before the object goes away.
        if (m_events)
            m_events->detachPusher(this);
    }

protected:
    void received(const QByteArray &bytes) override
    {
        if (!m_handshakeDone) {
            m_handshake.append(bytes);
            // Until the handshake completes, bytes accumulate in m_handshake; takeHandshake moves
            // any bytes past it into the frame reader, which is why the frame loop runs after both
            // branches.
            if (!takeHandshake())
                return;
        } else {
            m_reader.append(bytes);
        }
        while (const std::optional<supertcp::Frame> frame = m_reader.takeFrame())
            handle(*frame);
    }

private:
    bool takeHandshake()
    {
        std::optional<supertcp::Handshake> handshake;
        try {
            handshake = supertcp::Handshake::fromBytes(m_handshake);
        } catch (const ChannelError &) {
            // A malformed handshake gets a plain-text refusal and the connection closes; an
            // incomplete one yields nullopt below and waits for more bytes.
            send("ERSC: Invalid connection string");
            drop();
            return false;
        }
        if (!handshake)
            return false;
        // A client that offers the null GUID is given a fresh one, which the reply carries back.
        const QUuid client = handshake->clientId.isNull() ? QUuid::createUuid() : handshake->clientId;
        send(supertcp::Handshake{client, supertcp::kMaxPackageSize}.toBytes());
        // Bytes after the fixed-size handshake are already frame data and must not be lost.
        m_reader.append(QByteArrayView(m_handshake).sliced(supertcp::kHandshakeSize));
        m_handshake.clear();
        m_handshakeDone = true;
        if (m_events)
            m_events->attachPusher(client, this, [this](const QByteArray &event) { return push(event); });
        return true;
    }

    void handle(const supertcp::Frame &frame)
    {
        switch (frame.command) {
        case supertcp::Command::Package:
            // Every package is acknowledged, but only a positive id is answered, so packages with
            // id 0 or below never reach the service.
            send(supertcp::Frame::ack(frame.id).toBytes());
            if (frame.id > 0)
                send(supertcp::Frame::package(frame.id, answer(frame.payload)).toBytes());
            break;
        case supertcp::Command::Ping:
            send(supertcp::Frame{supertcp::Command::Pong, frame.id, {}, 0}.toBytes());
            break;
        default:
            break;  // acknowledgements, refusals, pongs and options need no answer
        }
    }

    bool push(const QByteArray &event)
    {
        if (!isOpen())
            return false;
        // Pushed events count down from -1, which keeps them apart from request ids, since only
        // positive ones are answered. The value qint32 minimum is never used: from min+1 the
        // counter wraps back to -1, for example 0 → -1 → -2, and min+1 → -1.
        m_lastEventId = m_lastEventId <= std::numeric_limits<qint32>::min() + 1 ? -1 : m_lastEventId - 1;
        send(supertcp::Frame::package(m_lastEventId, event).toBytes());
        return true;
    }

    EventHub *m_events;
    bool m_handshakeDone = false;
    QByteArray m_handshake;
    supertcp::FrameReader m_reader;
    qint32 m_lastEventId = 0;
};

}  // namespace

SandboxListener::SandboxListener(Transport transport, bool pushesEvents, RemoteService &service, EventHub &events,
                                 FundPage *fundPage, QObject *parent)
    : QObject(parent)
    , m_transport(transport)
    , m_pushesEvents(pushesEvents)
    , m_service(service)
    , m_events(events)
    , m_fundPage(fundPage)
    , m_server(kMaxConnections, [this](QTcpSocket &socket) { serve(socket); })
{
}

void SandboxListener::serve(QTcpSocket &socket)
{
    switch (m_transport) {
    case Transport::Http:
        new HttpConnection(&socket, m_service, m_fundPage);
        break;
    case Transport::Tcp:
        new TcpConnection(&socket, m_service);
        break;
    case Transport::SuperTcp:
        // Connections own themselves through the socket, so nothing is stored here; the hub is
        // passed only when this listener pushes events.
        new SuperTcpConnection(&socket, m_service, m_pushesEvents ? &m_events : nullptr);
        break;
    }
}
