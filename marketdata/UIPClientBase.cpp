#include "marketdata/UIPClientBase.h"

#include "shell/RunLog.h"

#include <QEventLoop>
#include <QPointer>

#include <stdexcept>
#include <utility>

namespace {

constexpr int kNotConnected = 10057;

// The numbers of Windows sockets, which the terminal's logs have always shown; Qt's own number
// for the rest.
int errorCode(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::OperationError:
        return kNotConnected;
    default:
        return int(error);
    }
}

}  // namespace

TIPClientBase::TIPClientBase(QObject *owner, Timing timing)
    : QObject(owner)
    , m_timing(timing)
{
    m_keepAliveTimer.setObjectName(QStringLiteral("chart keep-alive"));
    m_connectDeadline.setObjectName(QStringLiteral("chart connect deadline"));
    m_keepAliveTimer.setSingleShot(true);  // re-armed after each pass, so passes never overlap
    m_keepAliveTimer.setInterval(m_timing.keepAlive);
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &TIPClientBase::keepAlive);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TIPClientBase::receive);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TIPClientBase::reportError);
    m_connectDeadline.setSingleShot(true);
    connect(&m_connectDeadline, &QTimer::timeout, this, &TIPClientBase::backgroundFailed);
    connect(&m_socket, &QTcpSocket::connected, this, &TIPClientBase::backgroundConnected);
}

void TIPClientBase::ConnectInBackground()
{
    if (Connected() || m_connectingInBackground)
        return;
    m_connectingInBackground = true;
    connectToRemote();
    m_connectDeadline.start(m_timing.connectWait);
}

void TIPClientBase::backgroundConnected()
{
    if (!std::exchange(m_connectingInBackground, false))
        return;
    m_connectDeadline.stop();
    m_wasConnected = true;
    if (AutoReconnect)
        m_keepAliveTimer.start();
    if (OnConnected)
        OnConnected();
}

void TIPClientBase::backgroundFailed()
{
    if (!std::exchange(m_connectingInBackground, false))
        return;
    m_connectDeadline.stop();
    m_socket.abort();
    if (OnConnectFailed)
        OnConnectFailed();
}

void TIPClientBase::SetConnected(bool connected)
{
    if (!connected) {
        if (std::exchange(m_connectingInBackground, false)) {
            m_connectDeadline.stop();
            m_socket.abort();
        }
        m_socket.disconnectFromHost();
        m_keepAliveTimer.stop();
        m_wasConnected = false;
        return;
    }
    if (Connected())
        return;
    const QPointer<TIPClientBase> self(this);
    connectToRemote();
    waitForConnection();
    if (!self)
        return;  // freed by an event dispatched while waiting
    if (!Connected()) {
        m_socket.abort();
        return;
    }
    m_wasConnected = true;
    if (AutoReconnect)
        m_keepAliveTimer.start();
}

void TIPClientBase::connectToRemote()
{
    m_errorSeen = false;
    m_reader = framedlink::FrameReader(Compress);
    m_socket.abort();
    m_socket.setProxy(Firewall);
    m_socket.connectToHost(RemoteHost, RemotePort);
}

// A local event loop rather than a blocking wait: the owner's thread (the GUI's) goes on
// dispatching its events. A call made again meanwhile waits on the same socket, and both end
// when it connects or fails.
void TIPClientBase::waitForConnection()
{
    if (Connected() || m_errorSeen)
        return;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    connect(&m_socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    deadline.start(m_timing.connectWait);
    loop.exec();
}

void TIPClientBase::Send(QByteArrayView data)
{
    const QByteArray bytes = framedlink::frame(data, Compress);
    if (!Connected() || m_socket.write(bytes) != bytes.size())
        WriteDebugLog(QStringLiteral("Send Data failed"));
}

void TIPClientBase::keepAlive()
{
    if (!AutoReconnect || !m_wasConnected)
        return;
    if (Connected())
        m_socket.write(framedlink::keepAlive());
    else
        ConnectInBackground();  // not waiting: the owner's thread goes on, and hears how it went
    m_keepAliveTimer.start();
}

void TIPClientBase::receive()
{
    const QPointer<TIPClientBase> self(this);
    m_reader.append(m_socket.readAll());
    try {
        while (const std::optional<QByteArray> message = m_reader.takeMessage()) {
            if (OnReceive)
                OnReceive(this, RemoteHost, RemotePort, *message);
            if (!self)
                return;
        }
    } catch (const std::length_error &) {
        m_socket.abort();  // a peer that never ends its frame; the keep-alive connects again
    }
}

void TIPClientBase::reportError(QAbstractSocket::SocketError error)
{
    // The peer closing the link is no failure: the keep-alive connects again.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    m_errorSeen = true;
    const int code = errorCode(error);
    if (code != kNotConnected)
        WriteDebugLog(QStringLiteral("!!Error: ") + QString::number(code) + m_socket.errorString());
    if (m_connectingInBackground)
        QMetaObject::invokeMethod(this, &TIPClientBase::backgroundFailed, Qt::QueuedConnection);
}
