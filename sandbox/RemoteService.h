#pragma once
// The trading server's remote services as the sandbox plays them: reads one request message,
// runs the operation and writes its answer. Sessions are kept in the database, so a restarted
// server still knows its clients; events go out through the event hub.
//
// answer() never throws: an unreadable request, an unknown operation and any failure inside
// an operation come back as the server's exception message.

#include "sandbox/AccountDesk.h"
#include "sandbox/OrderDesk.h"
#include "sandbox/QueryCatalogue.h"
#include "sandbox/SandboxSession.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>
#include <QVariant>

class BinMessageReader;
class BinMessageWriter;
class EventHub;
class SandboxClock;
class SandboxDatabase;
class SandboxMarket;
struct BinMessage;

class RemoteService {
public:
    RemoteService(SandboxDatabase &database, SandboxClock &clock, const SandboxMarket &market, EventHub &events);

    QByteArray answer(const QByteArray &request, const QString &peerAddress);

    // Settles what is due and tells each settled customer's clients.
    void settleDueOrders();
    // Stores a broadcast and sends it to every client registered for events.
    void broadcast(const QString &subject, const QString &content, const QString &sender);
    // Orders one client ("{GUID}") or all ("*") to shut down.
    void shutDown(const QString &clientId, const QString &reason);

private:
    void answerSysLogin(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer, const QString &peerAddress);
    void answerSysComm(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer);
    void login(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer, const QString &peerAddress);
    void getSvrDataByID(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer);
    void getAutoNumberID(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer);
    void getEventsData(const BinMessage &message, BinMessageReader &reader, BinMessageWriter &answer);
    // The session of a request whose "AGuid" names its own client; nullptr otherwise.
    SandboxSession *sessionFor(const BinMessage &message, const QString &guidText);
    void openSession(const QUuid &client, const SandboxSession &session);
    void closeSession(const QUuid &client);
    void loadSessions();

    SandboxDatabase &m_database;
    SandboxClock &m_clock;
    EventHub &m_events;
    AccountDesk m_accounts;
    OrderDesk m_orders;
    QueryCatalogue m_catalogue;
    QHash<QUuid, SandboxSession> m_sessions;
};
