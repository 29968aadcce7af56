#pragma once
// Every numbered query and save the terminal sends through "GetSvrDataByID": the answer is a
// data packet, or a text for the current prices; a save answers nothing. A query number this
// server does not know, a parameter it cannot read and a request the session has no right to
// make throw SandboxError with the text the client shows.

#include "sandbox/SandboxSession.h"

#include <QString>
#include <QVariant>

class AccountDesk;
class OrderDesk;
class SandboxClock;
class SandboxDatabase;
class SandboxMarket;

class QueryCatalogue {
public:
    QueryCatalogue(SandboxDatabase &database, const SandboxClock &clock, const SandboxMarket &market, AccountDesk &accounts,
                   OrderDesk &orders);

    // `paramList` is the packed parameter list of a query or the delta packet of a save. The
    // result is a QByteArray packet, a QString, or null for a save.
    QVariant run(SandboxSession &session, const QString &queryNumber, const QVariant &paramList);

    // Broadcast rows (number, wall-clock seconds, subject, content, sender) as clients read them.
    static QByteArray broadcastPacket(const QList<QVariantList> &rows);

private:
    QByteArray systemParameters();
    QByteArray periods();
    QByteArray products();
    QByteArray broadcasts(const class QueryParams &params);
    QByteArray tickHistory(const QueryParams &params);
    QByteArray fundsFlow(const SandboxSession &session, const QueryParams &params);

    SandboxDatabase &m_database;
    const SandboxClock &m_clock;
    const SandboxMarket &m_market;
    AccountDesk &m_accounts;
    OrderDesk &m_orders;
};
