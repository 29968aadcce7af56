#pragma once
// A channel whose connection carries a request and then its answer, nothing else: the plain TCP
// and the HTTP channels. A kept connection that the server has closed meanwhile is opened again
// and the request sent once more, as long as nothing of an answer arrived on it.

#include "serverlink/ClientChannel.h"
#include "serverlink/SocketConnection.h"

#include <memory>

class PlainChannel : public ClientChannel {
public:
    explicit PlainChannel(std::chrono::milliseconds timeout);
    ~PlainChannel() override;

protected:
    QByteArray exchange(const QByteArray &request, const QDeadlineTimer &deadline) final;
    void closeConnection() final;

    // Sends the request over the open connection and reads the answer; calls answerStarted()
    // once bytes of it arrive.
    virtual QByteArray answerOf(const QByteArray &request, const QDeadlineTimer &deadline) = 0;
    void answerStarted() { m_answerStarted = true; }
    SocketConnection &connection() { return *m_connection; }

private:
    std::unique_ptr<SocketConnection> m_connection;  // made on the channel's thread
    bool m_answerStarted = false;
};
