/*
 * Sends each request as the body of a POST to the stored target and reads until the response
 * parser is complete. A failed read counts as the end of a body that runs to the connection's
 * close. The connection is closed when the server does not keep it alive or sent bytes past the
 * response.
 */
#include "serverlink/HttpChannel.h"

#include "wire/ChannelError.h"
#include "wire/HttpFraming.h"

HttpChannel::HttpChannel(std::chrono::milliseconds timeout)
    : PlainChannel(timeout)
{
}

HttpChannel::~HttpChannel()
{
    shutdown();
}

void HttpChannel::setTargetUrl(const QUrl &target)
{
    if (target.scheme() != QLatin1String("http") || target.host().isEmpty() || target.port() <= 0)
        throw ChannelError::network(QStringLiteral("\"%1\" is no http://host:port address").arg(target.toString()));
    // The target and the socket belong to the channel's thread, so both are set there.
    runOnChannelThread([&] {
        m_target = target;
        connection().setAddress(target.host(), quint16(target.port()));
    });
}

QByteArray HttpChannel::answerOf(const QByteArray &request, const QDeadlineTimer &deadline)
{
    connection().write(http::postRequest(m_target, request), deadline);
    http::MessageParser response(http::MessageParser::Kind::Response);
    while (!response.isComplete()) {
        try {
            response.append(connection().read(deadline));
        } catch (const ChannelError &) {
            response.finishAtClose();  // a body that runs to the end of the connection
            if (!response.isComplete())
                throw;
        }
        // Once a chunk of the response arrived, PlainChannel no longer resends the request after a
        // failure.
        answerStarted();
    }
    if (!response.keepAlive() || !response.takeRest().isEmpty())
        connection().close();
    // An error status with a body returns that body, the server's exception message; only an empty
    // one throws.
    if (response.body().isEmpty() && response.status() != 200)
        throw ChannelError::network(QStringLiteral("the server answered HTTP status %1 without a message").arg(response.status()));
    return response.body();
}
