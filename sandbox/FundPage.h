#pragma once
// The fund-management page on the sandbox's HTTP port, under /fund: the customer of a real
// account signs in with its account id and password, sees its balance and bonus, deposits,
// withdraws and reads its latest funds flow. Deposits and withdrawals change the database the
// remote services read, so a terminal sees the new balance at once.
//
// Sessions live in memory: a cookie names one, a token in each of its forms shows that the form
// came from the page itself, and a session ends at sign-out or after 30 minutes idle on the
// sandbox clock. Every text of the database or of a request is escaped in the HTML.
//
// Used on the HTTP listener's thread only.

#include "sandbox/AccountDesk.h"
#include "wire/HttpFraming.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class QUrlQuery;
class SandboxClock;
class SandboxDatabase;

class FundPage {
public:
    // Throws SandboxError when no secure random numbers are to be had.
    FundPage(SandboxDatabase &database, const SandboxClock &clock);

    // Whether the page answers requests for `target`, a path with its query.
    static bool serves(QByteArrayView target);
    // The whole response to a complete request whose target the page serves.
    QByteArray answer(const http::MessageParser &request);

private:
    struct Session {
        QByteArray id;
        int custid = 0;
        QByteArray token;  // in every form of the session's pages
        qint64 lastUseMs = 0;
        QString message;  // the result of the last action, shown once
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        http::HeaderList headers;
    };
    struct Route;
    // The outcome of a deposit or withdrawal, in cents.
    struct Movement {
        qint64 balanceBefore = 0;
        bool made = false;
    };

    Reply route(const http::MessageParser &request);
    Reply guarded(const Route &route, const http::MessageParser &request);
    Session *sessionOf(const http::MessageParser &request);
    bool hasToken(const Session &session, const QUrlQuery &form) const;
    void dropExpiredSessions();

    Reply home(Session *session, const QUrlQuery &form);
    Reply flow(Session *session, const QUrlQuery &form);
    Reply signIn(Session *session, const QUrlQuery &form);
    Reply deposit(Session *session, const QUrlQuery &form);
    Reply withdraw(Session *session, const QUrlQuery &form);
    Reply signOut(Session *session, const QUrlQuery &form);

    std::optional<QString> signInRefusal(const std::optional<AccountDesk::Account> &account) const;
    Reply accountPage(Session &session);
    Movement move(int custid, qint64 cents, const QString &fundType);
    Reply afterAction(Session &session, const QString &message);

    SandboxDatabase &m_database;
    const SandboxClock &m_clock;
    AccountDesk m_accounts;
    QHash<QByteArray, Session> m_sessions;
};
