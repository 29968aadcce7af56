#pragma once
// The HTTP channel: each request is the body of a POST to the target address
// ("http://host:port/bin"), its answer the body of the response. A response with an error status
// still carries the server's exception message, so its body is the answer all the same. The
// connection is kept while the server keeps it.

#include "serverlink/PlainChannel.h"

#include <QUrl>

class HttpChannel : public PlainChannel {
public:
    explicit HttpChannel(std::chrono::milliseconds timeout = std::chrono::seconds(60));
    ~HttpChannel() override;

    // Throws ChannelError for an address that is no "http://host:port/..." one.
    void setTargetUrl(const QUrl &target);

protected:
    QByteArray answerOf(const QByteArray &request, const QDeadlineTimer &deadline) override;

private:
    QUrl m_target;
};
