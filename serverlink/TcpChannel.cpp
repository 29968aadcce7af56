/*
 * Frames each request with its length on the base channel's connection and reads until one whole
 * answer frame is assembled. setAddress runs on the channel thread, and the destructor shuts the
 * channel down.
 */
#include "serverlink/TcpChannel.h"

#include "wire/LengthPrefixedFraming.h"

TcpChannel::TcpChannel(std::chrono::milliseconds timeout)
    : PlainChannel(timeout)
{
}

TcpChannel::~TcpChannel()
{
    shutdown();
}

void TcpChannel::setAddress(const QString &host, quint16 port)
{
    runOnChannelThread([&] { connection().setAddress(host, port); });
}

QByteArray TcpChannel::answerOf(const QByteArray &request, const QDeadlineTimer &deadline)
{
    connection().write(lengthprefixed::frame(request), deadline);
    lengthprefixed::FrameReader reader;
    while (true) {
        reader.append(connection().read(deadline));
        // Reported after every read, whether or not a frame is complete yet.
        answerStarted();
        if (std::optional<QByteArray> answer = reader.takeMessage()) {
            if (!reader.isEmpty())
                connection().close();  // bytes beyond the one answer: the stream is out of step
            return *answer;
        }
    }
}
