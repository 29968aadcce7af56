#pragma once
// One remote operation of a service: writes its request and reads its answer. The library name
// ("MirbLib") does not travel in a binary message; the service and operation names do, and the
// values follow in the order both ends know, without their names.
//
// An answer that is the server's exception throws ServerException; an answer this program cannot
// read, or that holds values left over, throws BinMessageError naming the operation.

#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>

class ClientChannel;

class RemoteCall {
public:
    RemoteCall(const QUuid &clientId, const QString &serviceName, const QString &operationName);

    // The request's header and names, then its leading String parameters; the caller writes the
    // rest of the in parameters.
    BinMessageWriter startRequest(const QStringList &leadingStrings = {}) const;
    // Sends the request, waits for the answer and reads its values with `readValues`.
    void dispatch(ClientChannel &channel, const BinMessageWriter &request,
                  const std::function<void(BinMessageReader &)> &readValues) const;
    void readAnswer(const QByteArray &answer, const std::function<void(BinMessageReader &)> &readValues) const;

private:
    void readAnswerValues(const QByteArray &answer, const std::function<void(BinMessageReader &)> &readValues) const;
    QString fullName() const;

    QUuid m_clientId;
    QString m_serviceName;
    QString m_operationName;
};
