/*
 * Forwards loopback TCP connections to a service port on a worker thread, pairing each accepted
 * client socket with a fresh socket to the service in a Link that buffers both directions.
 * FaultProxy's public calls each run the matching ProxyForwarder method on that thread and wait
 * for it to finish. Stalling keeps bytes in the buffers, cutting aborts every link, and refusing
 * also closes the listening socket. Links are dropped by id through queued calls, so a link is
 * never erased while one of its socket's signals is still running.
 */
#include "soak/FaultProxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <list>

// Lives on the proxy's thread.
class ProxyForwarder : public QObject {
public:
    explicit ProxyForwarder(quint16 servicePort)
        : m_servicePort(servicePort)
    {
        connect(&m_server, &QTcpServer::newConnection, this, &ProxyForwarder::takeConnections);
    }
    ~ProxyForwarder() override { dropConnections(); }

    bool Listen(quint16 port)
    {
        if (!m_server.listen(QHostAddress::LocalHost, port))
            return false;
        // The actual port is kept, so after refusing, a proxy started on port 0 listens again on
        // the same port.
        m_port = m_server.serverPort();
        return true;
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool Listening() const { return m_server.isListening(); }

    void SetStalled(bool stalled)
    {
        m_stalled = stalled;
        // Ending the stall flushes every link, so bytes held while stalled go on at once.
        if (!stalled)
            for (Link &link : m_links)
                flush(link);
    }
    void Cut() { dropConnections(); }
    void SetRefusing(bool refusing)
    {
        if (refusing) {
            m_server.close();
            dropConnections();
        } else if (!m_server.isListening()) {
            // A failed listen here is ignored; the forwarder simply stays closed.
            m_server.listen(QHostAddress::LocalHost, m_port);
        }
    }

private:
    struct Link {
        quint64 id = 0;
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> service;
        QByteArray toService;
        QByteArray toClient;
    };

    void takeConnections()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            // Both sockets take the forwarder as parent, so any that are left are deleted with it.
            auto *service = new QTcpSocket(this);
            client->setParent(this);
            m_links.push_back({++m_lastId, client, service, {}, {}});
            Link *link = &m_links.back();
            const quint64 id = link->id;
            // Incoming bytes always join the buffer first; flush decides whether they may go on.
            connect(client, &QTcpSocket::readyRead, this, [this, link] {
                link->toService += link->client->readAll();
                flush(*link);
            });
            connect(service, &QTcpSocket::readyRead, this, [this, link] {
                link->toClient += link->service->readAll();
                flush(*link);
            });
            // Bytes the client sent before the service connection opened wait in toService until
            // this point.
            connect(service, &QTcpSocket::connected, this, [this, link] { flush(*link); });
            for (QTcpSocket *end : {client, service}) {
                // Drop is by id: disconnected and errorOccurred can both fire for either end, and
                // a later call finds the link already gone and does nothing.
                connect(end, &QTcpSocket::disconnected, this, [this, id] { drop(id); }, Qt::QueuedConnection);
                connect(end, &QTcpSocket::errorOccurred, this, [this, id] { drop(id); }, Qt::QueuedConnection);
            }
            service->connectToHost(QHostAddress::LocalHost, m_servicePort);
        }
    }

    void flush(Link &link)
    {
        if (m_stalled || !link.client || !link.service)
            return;
        // Bytes for the service wait until its socket is connected; the client socket is already
        // connected once it is accepted.
        if (link.service->state() == QAbstractSocket::ConnectedState && !link.toService.isEmpty())
            link.service->write(std::exchange(link.toService, {}));
        if (!link.toClient.isEmpty())
            link.client->write(std::exchange(link.toClient, {}));
    }

    // Queued: the link may have gone meanwhile.
    void drop(quint64 id)
    {
        for (auto at = m_links.begin(); at != m_links.end(); ++at) {
            if (at->id != id)
                continue;
            close(*at);
            m_links.erase(at);
            return;
        }
    }

    static void close(Link &link)
    {
        for (QTcpSocket *end : {link.client.data(), link.service.data()}) {
            if (!end)
                continue;
            // Cutting the signal connections first keeps abort from queueing another drop, and
            // keeps the lambdas that hold this link's address from running.
            end->disconnect();
            end->abort();
            // The deletion is deferred because this may run inside one of the socket's own
            // signals.
            end->deleteLater();
        }
    }

    void dropConnections()
    {
        for (Link &link : m_links)
            close(link);
        m_links.clear();
    }

    const quint16 m_servicePort;
    QTcpServer m_server{this};
    std::list<Link> m_links;  // a list: the sockets' handlers hold their link's address
    quint64 m_lastId = 0;
    bool m_stalled = false;
    quint16 m_port = 0;  // kept while refusing
};

FaultProxy::FaultProxy(quint16 port, quint16 servicePort)
{
    m_thread.setObjectName(QStringLiteral("fault proxy"));
    // The forwarder has no parent, so it can be moved to the thread; the finished connection
    // deletes it there, and its destructor drops every link.
    m_forwarder = new ProxyForwarder(servicePort);
    m_forwarder->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_forwarder, &QObject::deleteLater);
    m_thread.start();
    // The call blocks, so capturing by reference is fine and m_port is set before the constructor
    // returns; a failed listen leaves m_port at 0.
    onForwarderThread([&](ProxyForwarder &forwarder) {
        if (forwarder.Listen(port))
            m_port = forwarder.Port();
    });
}

FaultProxy::~FaultProxy()
{
    // Stopping the thread is what deletes the forwarder, through the finished signal.
    m_thread.quit();
    m_thread.wait();
}

void FaultProxy::onForwarderThread(const std::function<void(ProxyForwarder &)> &work) const
{
    ProxyForwarder *forwarder = m_forwarder;
    // BlockingQueuedConnection makes the caller wait for the work, so this must not be called from
    // the proxy's own thread.
    QMetaObject::invokeMethod(forwarder, [forwarder, &work] { work(*forwarder); }, Qt::BlockingQueuedConnection);
}

bool FaultProxy::Listening() const
{
    // This reflects only the first listen: refusing and listening again leave m_port as it was.
    return m_port != 0;
}

quint16 FaultProxy::Port() const
{
    return m_port;
}

void FaultProxy::SetStalled(bool stalled)
{
    onForwarderThread([stalled](ProxyForwarder &forwarder) { forwarder.SetStalled(stalled); });
}

void FaultProxy::Cut()
{
    onForwarderThread([](ProxyForwarder &forwarder) { forwarder.Cut(); });
}

void FaultProxy::SetRefusing(bool refusing)
{
    onForwarderThread([refusing](ProxyForwarder &forwarder) { forwarder.SetRefusing(refusing); });
}
