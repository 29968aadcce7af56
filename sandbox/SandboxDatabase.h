#pragma once
// The sandbox's state in one SQLite file: accounts, products, periods, parameters, orders, funds
// flow, broadcasts, counters and the operator's pending commands. The tables are created and
// seeded with the demo data when the file is new. Every statement binds its values; no text
// from a request ever becomes part of SQL.
//
// One thread uses a database object. Other processes (the operator subcommands) may open the
// same file at the same time: writers wait for each other.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <optional>

class SandboxDatabase {
public:
    // Throws SandboxError when the file cannot be opened or created.
    explicit SandboxDatabase(const QString &path);
    ~SandboxDatabase();
    SandboxDatabase(const SandboxDatabase &) = delete;
    SandboxDatabase &operator=(const SandboxDatabase &) = delete;

    // Throw SandboxError with the database's message when a statement fails.
    void exec(const QString &sql, const QVariantList &values = {});
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {});
    // The first column of the first row; nullopt when there is no row.
    std::optional<QVariant> value(const QString &sql, const QVariantList &values = {});
    qint64 lastInsertId() const { return m_lastInsertId; }

    // A transaction that rolls back unless committed.
    class Transaction {
    public:
        explicit Transaction(SandboxDatabase &database);
        ~Transaction();
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;
        void commit();

    private:
        SandboxDatabase &m_database;
        bool m_done = false;
    };

    QString setting(const QString &key, const QString &defaultValue = {});
    void setSetting(const QString &key, const QString &value);

    // The latest time, in clock seconds, that a record holds: an order opened, a funds-flow entry
    // (a settlement among them), a broadcast, an account opened or logged in or out. 0 when none.
    qint64 latestRecordedSecond();

private:
    void createTables();
    bool isEmpty();

    QString m_connectionName;
    qint64 m_lastInsertId = 0;
};
