#pragma once
// Accounts: the login check, the account and team queries, and the saves of account details,
// passwords and new practice accounts. Every query and save acts for the session's customer or
// a customer of its team (the customer and everyone it introduced, directly or not); customer
// numbers in a request never reach other accounts.

#include "sandbox/QueryParams.h"
#include "sandbox/SandboxSession.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class SandboxClock;
class SandboxDatabase;

class AccountDesk {
public:
    AccountDesk(SandboxDatabase &database, const SandboxClock &clock);

    struct Account {
        int custid = 0;
        QString userid;
        QString name;
        int itype = 0;  // 1 real, 0 practice
        int iusertype = 0;
        bool open = false;
        bool service = false;
    };
    // The account whose id (any letter case) or customer number in decimal is `userId`, if the
    // password digest (any letter case) is its own; nullopt for an unknown user or a wrong digest.
    std::optional<Account> accountWithPassword(const QString &userId, const QString &passwordDigest);

    struct LoginAccount {
        int custid = 0;
        QString userid;
        bool service = false;
        QByteArray reply;  // the login reply packet: "custid", "userid", "sname", "itype", "iusertype"
    };
    // The user id as for accountWithPassword(). Throws SandboxError for an unknown user, a wrong
    // digest or a closed account.
    LoginAccount login(const QString &userId, const QString &passwordDigest, const QString &peerAddress);
    void recordLogout(int custid);

    QList<int> team(int custid);
    // Throws SandboxError unless `custid` is in the team of `session`.
    void requireInTeam(const SandboxSession &session, qint64 custid);

    QByteArray accountRecord(const SandboxSession &session);                        // "100215"
    QByteArray balances(const SandboxSession &session);                             // "888Q03"
    QByteArray guideList(const SandboxSession &session);                            // "100221"
    QByteArray partners(const SandboxSession &session, const QueryParams &params);  // "100222"
    QByteArray passwordRecord(const SandboxSession &session, const QueryParams &params);  // "100212"

    void saveAccount(SandboxSession &session, const QByteArray &delta);   // "100207"
    void savePassword(const SandboxSession &session, const QByteArray &delta);  // "100211"

    // The next customer number of counter "100207", remembered by the session.
    qint64 drawCustomerNumber(SandboxSession &session);

private:
    void updateOwnRecord(const SandboxSession &session, const class DeltaChanges &delta, const struct DeltaChange &change);
    void insertPracticeAccount(SandboxSession &session, const DeltaChanges &delta, const DeltaChange &change);
    void applyForLevel(const SandboxSession &session, int level);

    SandboxDatabase &m_database;
    const SandboxClock &m_clock;
};
