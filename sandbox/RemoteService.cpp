/*
 * Answers each binary request from a client: answer parses it and sends SysLogin and sysComm
 * operations to handlers that read the arguments in order, call expectEnd, then append the
 * response fields. Sessions are kept by client id in m_sessions and mirrored in the sessions
 * table, which is read back at construction so they survive a restart. Each session-bound
 * operation finds its session through sessionFor, which also demands that the guid argument equal
 * the message's client id. Queries go through QueryCatalogue, while settlement notices, broadcasts
 * and shutdowns are queued for event clients through EventHub.
 */
#include "sandbox/RemoteService.h"

#include "sandbox/EventHub.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxError.h"
#include "wire/BinMessage.h"
#include "wire/BinMessageError.h"
#include "wire/BinMessageReader.h"
#include "wire/BinMessageWriter.h"
#include "wire/NotifyEvent.h"

#include <QDateTime>

namespace {

const QString kSysLogin = QStringLiteral("SysLogin");
const QString kSysComm = QStringLiteral("sysComm");
const QString kNoSession = QStringLiteral("会话无效，请重新登录");
// The only counter getAutoNumberID serves; its numbers come from drawCustomerNumber.
const QString kCustomerCounter = QStringLiteral("100207");

// A wall-clock time as the message writer takes it: the local time showing the same digits.
QDateTime onTheWire(const QDateTime &wallClock)
{
    // The digits are kept and only the time spec changes, so a UTC 09:30 goes out as 09:30 local
    // time rather than being converted to the host's zone.
    return QDateTime(wallClock.date(), wallClock.time(), Qt::LocalTime);
}

QByteArray exceptionAnswer(const QUuid &client, const QString &className, const QString &text)
{
    return BinMessageWriter({BinMessageType::Exception, client, 0, className, text}).bytes();
}

// The client identifier as clients write it: braces, upper-case digits.
QString guidText(const QUuid &client)
{
    return client.toString(QUuid::WithBraces).toUpper();
}

QVariant nullVariant()
{
    // A QVariant holding nullptr, not an invalid QVariant; it fills the variant field of every
    // answer that has no data.
    return QVariant::fromValue(nullptr);
}

}  // namespace

// Members are built in their declaration order, and m_orders and m_catalogue are handed references
// to m_accounts and m_orders, so those must be declared first.
RemoteService::RemoteService(SandboxDatabase &database, SandboxClock &clock, const SandboxMarket &market, EventHub &events)
    : m_database(database)
    , m_clock(clock)
    , m_events(events)
    , m_accounts(database, clock)
    , m_orders(database, clock, market, m_accounts)
    , m_catalogue(database, clock, market, m_accounts, m_orders)
{
    // Restores the sessions stored in the table before a restart.
    loadSessions();
}

QByteArray RemoteService::answer(const QByteArray &request, const QString &peerAddress)
{
    // Declared outside the try so an exception answer still carries the client id when parsing got
    // that far; if the reader throws first, the id is the null QUuid.
    QUuid client;
    try {
        BinMessageReader reader(request);
        const BinMessage &message = reader.message();
        client = message.clientId;
        if (message.type != BinMessageType::Message)
            return exceptionAnswer(client, QStringLiteral("EInvalidMessage"), QStringLiteral("Only requests are served here"));
        // The response is prepared with the request's interface and its message name plus
        // "Response"; handlers only append fields to it.
        BinMessageWriter answer({BinMessageType::Message, client, 0, message.interfaceName, message.messageName + QStringLiteral("Response")});
        if (message.interfaceName == kSysLogin)
            answerSysLogin(message, reader, answer, peerAddress);
        else if (message.interfaceName == kSysComm)
            answerSysComm(message, reader, answer);
        else
            return exceptionAnswer(client, QStringLiteral("EUnknownService"), QStringLiteral("Unknown service %1").arg(message.interfaceName));
        // A BinMessageError or other std::exception thrown by a handler replaces the whole
        // response with an exception answer, so no half-written response is sent.
        return answer.bytes();
    } catch (const BinMessageError &error) {
        return exceptionAnswer(client, QStringLiteral("EInvalidMessage"), QString::fromUtf8(error.what()));
    } catch (const std::exception &error) {
        return exceptionAnswer(client, QStringLiteral("EServerError"), QString::fromUtf8(error.what()));
    }
}

void RemoteService::answerSysLogin(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer,
                                   const QString &peerAddress)
{
    const QString &operation = message.messageName;
    if (operation == QLatin1String("Login")) {
        login(message, reader, answer, peerAddress);
    } else if (operation == QLatin1String("LogOut")) {
        const QString guid = reader.readAnsiString();
        reader.expectEnd();
        // A guid with no live session, or of another client, is a silent no-op that still answers
        // with an empty response.
        if (SandboxSession *session = sessionFor(message, guid)) {
            m_accounts.recordLogout(session->custid);
            closeSession(message.clientId);
        }
    } else if (operation == QLatin1String("GetSiteURL")) {
        reader.readAnsiString();
        reader.expectEnd();
        answer.writeBoolean(false);
        answer.writeAnsiString(QString());
    } else if (operation == QLatin1String("GetDateTime")) {
        const QString guid = reader.readAnsiString();
        reader.expectEnd();
        // The boolean tells whether the guid names a live session; the time is written in either
        // case.
        answer.writeBoolean(sessionFor(message, guid) != nullptr);
        answer.writeDateTime(onTheWire(m_clock.now()));
    } else if (operation == QLatin1String("RegisterEventClient") || operation == QLatin1String("UnregisterEventClient")) {
        const QUuid client = QUuid::fromString(reader.readAnsiString());
        reader.readAnsiString();  // the sink names: this server has the one
        reader.expectEnd();
        // The client id in the arguments must be the sender's own, so no client can register or
        // unregister another.
        if (client != message.clientId)
            throw SandboxError(QStringLiteral("A client registers only itself for events"));
        if (operation == QLatin1String("RegisterEventClient"))
            m_events.registerClient(client);
        else
            m_events.unregisterClient(client);
    } else if (operation == QLatin1String("GetEventsData")) {
        getEventsData(message, reader, answer);
    } else {
        throw SandboxError(QStringLiteral("Unknown operation %1.%2").arg(message.interfaceName, operation));
    }
}

void RemoteService::login(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer, const QString &peerAddress)
{
    const QString userId = reader.readAnsiString();
    const QString digest = reader.readAnsiString();
    reader.readInt32();    // the port the client chose; every port serves the same accounts
    reader.readBoolean();  // practice or real: the client compares the account's kind itself
    reader.readVariant();
    reader.expectEnd();
    // Only a SandboxError is answered as a failed login in the normal response; any other
    // exception reaches answer and becomes an exception message.
    try {
        const AccountDesk::LoginAccount account = m_accounts.login(userId, digest, peerAddress);
        // The new session starts with its last field empty; a session already held for this client
        // is replaced in memory and, by INSERT OR REPLACE, in the table.
        openSession(message.clientId, SandboxSession{account.custid, account.userid, account.service, {}});
        answer.writeBoolean(true);
        answer.writeVariant(account.reply);
        answer.writeAnsiString(QString());
    } catch (const SandboxError &refusal) {
        answer.writeBoolean(false);
        answer.writeVariant(nullVariant());
        answer.writeAnsiString(refusal.message());
    }
}

void RemoteService::getEventsData(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer)
{
    const QUuid client = QUuid::fromString(reader.readAnsiString());
    reader.expectEnd();
    if (client != message.clientId || !m_events.isRegistered(client))
        throw SandboxError(QStringLiteral("The client is not registered for events"));
    // Taking the events removes them from the queue, so each event is delivered by one
    // GetEventsData call; the count goes first, then all events joined into one binary field.
    const QList<QByteArray> events = m_events.takeQueued(client);
    answer.writeInt32(qint32(events.size()));
    answer.writeBinary(notifyevent::joinEventsData(events));
}

void RemoteService::answerSysComm(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer)
{
    const QString &operation = message.messageName;
    if (operation == QLatin1String("GetSvrDataByID")) {
        getSvrDataByID(message, reader, answer);
    } else if (operation == QLatin1String("GetDateTimeExt")) {
        const QString guid = reader.readAnsiString();
        reader.expectEnd();
        answer.writeBoolean(sessionFor(message, guid) != nullptr);
        answer.writeDateTime(onTheWire(m_clock.now()));
    } else if (operation == QLatin1String("GetAutoNumberID")) {
        getAutoNumberID(message, reader, answer);
    } else if (operation == QLatin1String("GetSystemData") || operation == QLatin1String("GetUserInfo")) {
        answer.writeBoolean(false);
        answer.writeVariant(nullVariant());
        answer.writeAnsiString(QStringLiteral("不支持此操作"));
    } else if (operation == QLatin1String("UserCanAccessData")) {
        answer.writeBoolean(false);
        answer.writeBoolean(false);
        answer.writeAnsiString(QStringLiteral("不支持此操作"));
    } else if (operation == QLatin1String("WriteAccessLog") || operation == QLatin1String("SaveSystemData")) {
        answer.writeBoolean(false);
        answer.writeAnsiString(QStringLiteral("不支持此操作"));
    } else {
        throw SandboxError(QStringLiteral("Unknown operation %1.%2").arg(message.interfaceName, operation));
    }
}

void RemoteService::getSvrDataByID(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer)
{
    const QString guid = reader.readAnsiString();
    const QString queryNumber = reader.readAnsiString();
    const QVariant paramList = reader.readVariant();
    reader.expectEnd();
    SandboxSession *session = sessionFor(message, guid);
    // Starts as nullVariant so that saves and refusals answer with it rather than with an invalid
    // variant.
    QVariant result = nullVariant();
    QString error;
    try {
        if (!session)
            throw SandboxError(kNoSession);
        const QVariant answered = m_catalogue.run(*session, queryNumber, paramList);
        // A save returns an invalid QVariant from run, which leaves the null result in place.
        if (answered.isValid())
            result = answered;
    } catch (const SandboxError &refusal) {
        error = refusal.message();
    }
    // Success is signalled by an empty error text, so a refusal always needs a non-empty message
    // to be seen as a failure.
    answer.writeBoolean(error.isEmpty());
    answer.writeVariant(result);
    answer.writeAnsiString(error);
}

void RemoteService::getAutoNumberID(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer)
{
    const QString guid = reader.readAnsiString();
    const QString counter = reader.readAnsiString();
    reader.readInt32();  // how many: numbers are drawn one at a time
    reader.expectEnd();
    SandboxSession *session = sessionFor(message, guid);
    // A missing session or any counter other than 100207 is refused; a number is drawn only when
    // both checks pass, otherwise "-1" is written. The requested count is read and ignored.
    QString error = !session ? kNoSession : counter != kCustomerCounter ? QStringLiteral("未知的编号 %1").arg(counter) : QString();
    answer.writeBoolean(error.isEmpty());
    answer.writeAnsiString(error.isEmpty() ? QString::number(m_accounts.drawCustomerNumber(*session)) : QStringLiteral("-1"));
    answer.writeAnsiString(error);
}

SandboxSession *RemoteService::sessionFor(const BinMessage &message, const QString &guidText)
{
    // A guid that does not parse becomes the null QUuid and is rejected here, as is a guid that is
    // not the sender's, so a client cannot use another client's session.
    const QUuid guid = QUuid::fromString(guidText);
    if (guid.isNull() || guid != message.clientId)
        return nullptr;
    const auto found = m_sessions.find(guid);
    return found == m_sessions.end() ? nullptr : &found.value();
}

void RemoteService::openSession(const QUuid &client, const SandboxSession &session)
{
    // Stored before the in-memory insert; INSERT OR REPLACE keeps one row per client, as the hash
    // keeps one session per key.
    m_database.exec(QStringLiteral("INSERT OR REPLACE INTO sessions (client, custid, userid, service) VALUES (?, ?, ?, ?)"),
                    {client.toString(), session.custid, session.userid, session.service ? 1 : 0});
    m_sessions.insert(client, session);
}

void RemoteService::closeSession(const QUuid &client)
{
    m_database.exec(QStringLiteral("DELETE FROM sessions WHERE client = ?"), {client.toString()});
    m_sessions.remove(client);
}

void RemoteService::loadSessions()
{
    for (const QVariantList &row : m_database.rows(QStringLiteral("SELECT client, custid, userid, service FROM sessions")))
        m_sessions.insert(QUuid::fromString(row[0].toString()), SandboxSession{row[1].toInt(), row[2].toString(), row[3].toInt() != 0, {}});
}

void RemoteService::settleDueOrders()
{
    // Each settled customer's notice goes to every session held for that customer, addressed by
    // that session's own client id, whether or not the client is registered for events.
    for (int custid : m_orders.settleDueOrders())
        for (auto session = m_sessions.cbegin(); session != m_sessions.cend(); ++session)
            if (session->custid == custid)
                m_events.send(session.key(), notifyevent::encode(notifyevent::OnSendMessage{guidText(session.key()), QStringLiteral("订单已结算"),
                                                                                           QStringLiteral("WM_BILL_OVER"), nullVariant()},
                                                                  session.key()));
}

void RemoteService::broadcast(const QString &subject, const QString &content, const QString &sender)
{
    const qint64 now = m_clock.nowSeconds();
    // The broadcast is stored first so that its message number, from lastInsertId, goes out in a
    // packet of the same layout as the broadcasts query.
    m_database.exec(QStringLiteral("INSERT INTO broadcasts (dt, ctheme, ccontent, csender) VALUES (?, ?, ?, ?)"),
                    {now, subject, content, sender});
    const QByteArray rows = QueryCatalogue::broadcastPacket({{m_database.lastInsertId(), now, subject, content, sender}});
    // Only clients registered for events receive it; others see it only through the broadcasts
    // query.
    for (const QUuid &client : m_events.registeredClients())
        m_events.send(client, notifyevent::encode(notifyevent::OnSendMessage{QStringLiteral("*"), QStringLiteral("系统广播"),
                                                                             QStringLiteral("WM_NOTICE"), rows},
                                                  client));
}

void RemoteService::shutDown(const QString &clientId, const QString &reason)
{
    // "*" targets every registered client and is sent on as the target text; otherwise only the
    // client whose id matches gets the notice, with its id in braced upper-case form.
    const QUuid target = QUuid::fromString(clientId);
    for (const QUuid &client : m_events.registeredClients())
        if (clientId == QLatin1String("*") || client == target)
            m_events.send(client, notifyevent::encode(notifyevent::OnShutDown{clientId == QLatin1String("*") ? clientId : guidText(client), reason},
                                                      client));
}
