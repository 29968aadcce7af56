/*
 * Gives the plain channels one resend. exchange opens the connection or reuses it and asks
 * answerOf. A ChannelError on a reused connection, before any byte of the answer arrived and
 * before the deadline, leads to reopening the connection and one more try.
 */
#include "serverlink/PlainChannel.h"

#include "wire/ChannelError.h"

PlainChannel::PlainChannel(std::chrono::milliseconds timeout)
    : ClientChannel(timeout)
{
    // Made on the channel's thread with the context as its parent; it also gets the abandonment
    // flag.
    runOnChannelThread([this] { m_connection = std::make_unique<SocketConnection>(context(), abandonedFlag()); });
}

PlainChannel::~PlainChannel()
{
    shutdown();
}

QByteArray PlainChannel::exchange(const QByteArray &request, const QDeadlineTimer &deadline)
{
    const bool reused = m_connection->open(deadline);
    m_answerStarted = false;
    try {
        return answerOf(request, deadline);
    } catch (const ChannelError &) {
        // A fresh connection, an answer already begun or a spent deadline ends the call with the
        // error.
        if (!reused || m_answerStarted || deadline.hasExpired())
            throw;
    }
    m_connection->open(deadline);
    return answerOf(request, deadline);
}

void PlainChannel::closeConnection()
{
    m_connection->close();
}
