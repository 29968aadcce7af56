#pragma once
// A remote call that did not reach the server or got no usable answer. The texts are what the
// session looks for to notice a lost connection: "10061" for a refused connection, "网络异常"
// (network error) for every other failure of the network.

#include <QString>

#include <stdexcept>

class ChannelError : public std::runtime_error {
public:
    static ChannelError refused(const QString &detail)
    {
        return ChannelError(QStringLiteral("Socket Error # 10061 Connection refused: %1").arg(detail));
    }
    static ChannelError network(const QString &detail) { return ChannelError(QStringLiteral("网络异常: %1").arg(detail)); }
    // A call given up as the program ends; not a failure of the network, so the session stands.
    static ChannelError abandoned(const QString &detail) { return ChannelError(QStringLiteral("Call abandoned: %1").arg(detail)); }
    // Bytes from the peer that break the transport's framing.
    static ChannelError framing(const QString &detail) { return network(QStringLiteral("bad answer: %1").arg(detail)); }

private:
    explicit ChannelError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};
