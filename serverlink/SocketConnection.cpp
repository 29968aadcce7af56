/*
 * Wraps a QTcpSocket for blocking use on one thread. open connects within the call's deadline,
 * while write and read wait in slices of at most kWaitSliceMs, so the shared abandoned flag is
 * seen soon after it is set. Every failure closes the socket before its Qt error becomes a
 * ChannelError, so a connection that failed is never used again. setAddress closes a connection
 * whose address changes, so the next open connects to the new address.
 */
#include "serverlink/SocketConnection.h"

#include "wire/ChannelError.h"

#include <algorithm>

namespace {

// How long a wait goes without looking whether the calls were abandoned.
constexpr int kWaitSliceMs = 25;

// Milliseconds left before the deadline, clamped at 0. An expired deadline therefore never passes
// a negative timeout, which Qt's waits read as no time limit.
int waitMs(const QDeadlineTimer &deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

}  // namespace

SocketConnection::SocketConnection(QObject *parent, const std::atomic_bool &abandoned)
    : m_socket(new QTcpSocket(parent))
    , m_abandoned(abandoned)
{
}

QString SocketConnection::address() const
{
    return QStringLiteral("%1:%2").arg(m_host).arg(m_port);
}

void SocketConnection::setAddress(const QString &host, quint16 port)
{
    // With the same address, an open connection stays usable and is not closed.
    if (host == m_host && port == m_port)
        return;
    close();
    m_host = host;
    m_port = port;
}

bool SocketConnection::open(const QDeadlineTimer &deadline)
{
    if (isOpen())
        return true;
    // Aborts a socket left connecting or closing before a new connect is started.
    close();
    if (m_host.isEmpty())
        throw ChannelError::network(QStringLiteral("the channel has no server address"));
    m_socket->connectToHost(m_host, m_port);
    if (!m_socket->waitForConnected(waitMs(deadline)))
        failConnect(deadline);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // false tells the caller that a new connection was made rather than an open one reused.
    return false;
}

void SocketConnection::failConnect(const QDeadlineTimer &deadline)
{
    // Error and text are read before close, so they describe the failed connect.
    const QAbstractSocket::SocketError error = m_socket->error();
    const QString detail = m_socket->errorString();
    close();
    // A refusal is reported on its own, apart from time-outs and other failures.
    if (error == QAbstractSocket::ConnectionRefusedError)
        throw ChannelError::refused(address());
    if (deadline.hasExpired())
        throw ChannelError::network(QStringLiteral("no connection to %1 in time").arg(address()));
    throw ChannelError::network(QStringLiteral("cannot connect to %1: %2").arg(address(), detail));
}

void SocketConnection::write(QByteArrayView bytes, const QDeadlineTimer &deadline)
{
    // The whole buffer is queued at once. The loop then waits until every byte has left the
    // socket's buffer, each wait bounded by the deadline.
    m_socket->write(bytes.data(), bytes.size());
    while (m_socket->bytesToWrite() > 0) {
        if (!waitInSlices(&QAbstractSocket::waitForBytesWritten, deadline))
            failTransfer(deadline, "sending");
    }
}

QByteArray SocketConnection::read(const QDeadlineTimer &deadline)
{
    // Bytes already buffered are returned without waiting.
    if (m_socket->bytesAvailable() == 0 && !waitInSlices(&QAbstractSocket::waitForReadyRead, deadline))
        failTransfer(deadline, "waiting for the answer");
    return m_socket->readAll();
}

// A peer that stalls holds the wait until the deadline; the program's end must not wait that long.
bool SocketConnection::waitInSlices(bool (QAbstractSocket::*wait)(int), const QDeadlineTimer &deadline)
{
    while (true) {
        if (m_abandoned) {
            close();
            throw ChannelError::abandoned(address());
        }
        const int remaining = waitMs(deadline);
        // Each wait lasts the rest of the deadline or one slice, whichever is shorter. With 60 ms
        // left, the waits are 25, 25 and 10 ms, and the abandoned flag is checked before each.
        if ((m_socket->*wait)(std::min(remaining, kWaitSliceMs)))
            return true;
        // A slice that covered the rest of the deadline, or a socket no longer connected, ends the
        // wait as failed. Otherwise the slice merely ran out, and the loop looks at the flag and
        // waits again.
        if (remaining <= kWaitSliceMs || m_socket->state() != QAbstractSocket::ConnectedState)
            return false;
    }
}

void SocketConnection::failTransfer(const QDeadlineTimer &deadline, const char *what)
{
    // Taken before close, after which the socket is no longer connected.
    const bool closedByServer = m_socket->state() != QAbstractSocket::ConnectedState;
    const QString detail = m_socket->errorString();
    close();
    if (closedByServer)
        throw ChannelError::network(QStringLiteral("%1 closed the connection while %2").arg(address(), QLatin1String(what)));
    if (deadline.hasExpired())
        throw ChannelError::network(QStringLiteral("no answer from %1 in time while %2").arg(address(), QLatin1String(what)));
    throw ChannelError::network(QStringLiteral("%1 failed while %2: %3").arg(address(), QLatin1String(what), detail));
}

void SocketConnection::close()
{
    m_socket->abort();
}
