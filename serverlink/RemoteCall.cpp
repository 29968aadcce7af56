/*
 * Builds a binary request holding the client id and the service and operation names, sends it
 * through a channel and checks the answer. An exception message becomes ServerException and any
 * other type but Message a BinMessageError. Otherwise readValues reads the values, then expectEnd
 * checks that none are left. Read errors come back with the operation's full name in front.
 */
#include "serverlink/RemoteCall.h"

#include "serverlink/ClientChannel.h"
#include "serverlink/ServerException.h"
#include "shell/RunLog.h"
#include "wire/BinMessageError.h"

RemoteCall::RemoteCall(const QUuid &clientId, const QString &serviceName, const QString &operationName)
    : m_clientId(clientId)
    , m_serviceName(serviceName)
    , m_operationName(operationName)
{
}

BinMessageWriter RemoteCall::startRequest(const QStringList &leadingStrings) const
{
    BinMessageWriter request({BinMessageType::Message, m_clientId, 0, m_serviceName, m_operationName});
    // Written in the order given, ahead of whatever the caller adds.
    for (const QString &text : leadingStrings)
        request.writeAnsiString(text);
    return request;
}

void RemoteCall::dispatch(ClientChannel &channel, const BinMessageWriter &request,
                          const std::function<void(BinMessageReader &)> &readValues) const
{
    readAnswer(channel.Dispatch(request.bytes()), readValues);
}

void RemoteCall::readAnswer(const QByteArray &answer, const std::function<void(BinMessageReader &)> &readValues) const
{
    try {
        readAnswerValues(answer, readValues);
    } catch (const BinMessageError &error) {
        // For service S and operation GetEventsData the text begins "bad answer to
        // S.GetEventsData: ".
        throw BinMessageError(QStringLiteral("bad answer to %1: %2").arg(fullName(), ErrorText(error)));
    }
}

void RemoteCall::readAnswerValues(const QByteArray &answer, const std::function<void(BinMessageReader &)> &readValues) const
{
    BinMessageReader reader(answer);
    const BinMessage &message = reader.message();
    // A ServerException is not a BinMessageError, so readAnswer lets it pass without the
    // operation's name.
    if (message.type == BinMessageType::Exception)
        throw ServerException(message.interfaceName, message.messageName);
    if (message.type != BinMessageType::Message)
        throw BinMessageError(QStringLiteral("the answer is a message of type 0x%1").arg(int(message.type), 2, 16, QLatin1Char('0')));
    readValues(reader);
    reader.expectEnd();
}

QString RemoteCall::fullName() const
{
    return m_serviceName + QLatin1Char('.') + m_operationName;
}
