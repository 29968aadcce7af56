#pragma once
// The plain TCP channel: each message follows its length; one request, one answer. The server
// may keep the connection for the next request or close it after the answer.

#include "serverlink/PlainChannel.h"

#include <QString>

class TcpChannel : public PlainChannel {
public:
    explicit TcpChannel(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    ~TcpChannel() override;

    void setAddress(const QString &host, quint16 port);

protected:
    QByteArray answerOf(const QByteArray &request, const QDeadlineTimer &deadline) override;
};
