/*
 * Wraps one named Qt SQLite connection. The constructor opens the file, switches it to write-ahead
 * logging, creates any missing tables in one transaction, and seeds demo data only when the
 * customers table was absent beforehand. Every query goes through rows(), which prepares the
 * statement, binds values by position, records the last insert id and copies all result rows;
 * exec() and value() are thin views of it. Transaction issues BEGIN IMMEDIATE and rolls back in
 * its destructor unless commit() ran, so a throw between the two undoes the writes.
 */
#include "sandbox/SandboxDatabase.h"

#include "sandbox/SandboxError.h"
#include "sandbox/SandboxSeed.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// QSqlDatabase keeps connections in a process-wide registry keyed by name, so each object needs
// its own name; the atomic counter yields sandbox-0, sandbox-1 and so on, even across threads.
QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("sandbox-%1").arg(counter.fetchAndAddRelaxed(1));
}

const char *const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE IF NOT EXISTS customers ("
    " custid INTEGER PRIMARY KEY, userid TEXT NOT NULL UNIQUE COLLATE NOCASE, password TEXT NOT NULL,"
    " sname TEXT, itype INTEGER NOT NULL, iusertype INTEGER NOT NULL, ulevel INTEGER DEFAULT 0,"
    " upulevel INTEGER DEFAULT 0, balance REAL DEFAULT 0, zsbalance REAL DEFAULT 0, freeze REAL DEFAULT 0,"
    " guide INTEGER, compid TEXT, parentid TEXT, state INTEGER DEFAULT 1, service INTEGER DEFAULT 0,"
    " bankname TEXT, bankcode TEXT, tel TEXT, fax TEXT, email TEXT, area TEXT, zipcode TEXT, address TEXT,"
    " idcard TEXT, mobile TEXT, currency TEXT, compname TEXT, dtopen INTEGER, dtlogin INTEGER,"
    " dtlogout INTEGER, iplogin TEXT, checksum TEXT)",
    "CREATE TABLE IF NOT EXISTS products (symbol INTEGER PRIMARY KEY, sname TEXT, dsymbol TEXT UNIQUE,"
    " digit INTEGER, ord INTEGER, rate REAL, baseprice REAL, dailymove REAL)",
    "CREATE TABLE IF NOT EXISTS periods (framedata INTEGER PRIMARY KEY, sname TEXT, state INTEGER)",
    "CREATE TABLE IF NOT EXISTS sysparams (pid TEXT PRIMARY KEY, pname TEXT, pvalue TEXT)",
    "CREATE TABLE IF NOT EXISTS orders (billid INTEGER PRIMARY KEY AUTOINCREMENT, custid INTEGER NOT NULL,"
    " symbol INTEGER, dsymbol TEXT, itype INTEGER, amount REAL, openprice REAL, closeprice REAL,"
    " dtopen INTEGER, dtclose INTEGER, framedata INTEGER, mtmpl REAL, profitloss REAL,"
    " state INTEGER DEFAULT 0, checksum TEXT)",
    "CREATE INDEX IF NOT EXISTS orders_open ON orders (state, dtclose)",
    "CREATE TABLE IF NOT EXISTS funds (pid INTEGER PRIMARY KEY AUTOINCREMENT, custid INTEGER NOT NULL,"
    " billid INTEGER, stype TEXT, befamount REAL, amount REAL, rjezs REAL, lastamount REAL, dtlog INTEGER)",
    "CREATE TABLE IF NOT EXISTS broadcasts (pid INTEGER PRIMARY KEY AUTOINCREMENT, dt INTEGER,"
    " ctheme TEXT, ccontent TEXT, csender TEXT)",
    "CREATE TABLE IF NOT EXISTS sessions (client TEXT PRIMARY KEY, custid INTEGER, userid TEXT, service INTEGER)",
    "CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER)",
    "CREATE TABLE IF NOT EXISTS operator_commands (id INTEGER PRIMARY KEY AUTOINCREMENT, command TEXT,"
    " argument TEXT, argument2 TEXT)",
};

}  // namespace

SandboxDatabase::SandboxDatabase(const QString &path)
    : m_connectionName(nextConnectionName())
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    database.setDatabaseName(path);
    // A statement that finds the file locked by another process retries for up to 5000 ms before
    // it fails.
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open())
        throw SandboxError(QStringLiteral("cannot open the database %1: %2").arg(path, database.lastError().text()));
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // This check must run before createTables(), which would otherwise make every file look
    // populated; a file that already has a customers table is never reseeded.
    const bool fresh = isEmpty();
    createTables();
    if (fresh)
        SeedDemoData(*this);
}

SandboxDatabase::~SandboxDatabase()
{
    QSqlDatabase::database(m_connectionName, false).close();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool SandboxDatabase::isEmpty()
{
    return !value(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'customers'"));
}

void SandboxDatabase::createTables()
{
    Transaction transaction(*this);
    for (const char *statement : kSchema)
        exec(QString::fromLatin1(statement));
    transaction.commit();
}

QList<QVariantList> SandboxDatabase::rows(const QString &sql, const QVariantList &values)
{
    QSqlQuery query(QSqlDatabase::database(m_connectionName, false));
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw SandboxError(QStringLiteral("database: %1").arg(query.lastError().text()));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw SandboxError(QStringLiteral("database: %1").arg(query.lastError().text()));
    // This is overwritten after every statement, so read lastInsertId() straight after the INSERT
    // it belongs to.
    m_lastInsertId = query.lastInsertId().toLongLong();
    QList<QVariantList> result;
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int column = 0; column < columns; ++column)
            row.append(query.value(column));
        result.append(row);
    }
    return result;
}

void SandboxDatabase::exec(const QString &sql, const QVariantList &values)
{
    rows(sql, values);
}

std::optional<QVariant> SandboxDatabase::value(const QString &sql, const QVariantList &values)
{
    const QList<QVariantList> result = rows(sql, values);
    // A result with no rows and a row with no columns both count as no value.
    if (result.isEmpty() || result.first().isEmpty())
        return std::nullopt;
    return result.first().first();
}

QString SandboxDatabase::setting(const QString &key, const QString &defaultValue)
{
    const std::optional<QVariant> stored = value(QStringLiteral("SELECT value FROM settings WHERE key = ?"), {key});
    // An absent key yields defaultValue, but a stored NULL yields an empty string rather than the
    // default.
    return stored ? stored->toString() : defaultValue;
}

qint64 SandboxDatabase::latestRecordedSecond()
{
    // In SQLite, a multi-argument MAX is NULL if any argument is NULL, so each subquery is wrapped
    // in IFNULL and an empty table contributes 0. For customers, the scalar MAX takes the latest
    // of the three times on each row and the aggregate MAX takes the latest row. Example: orders
    // up to 100, funds empty, broadcasts up to 90, customers up to 120 gives 120.
    return value(QStringLiteral("SELECT MAX(IFNULL((SELECT MAX(dtopen) FROM orders), 0), IFNULL((SELECT MAX(dtlog) FROM funds), 0),"
                                " IFNULL((SELECT MAX(dt) FROM broadcasts), 0),"
                                " IFNULL((SELECT MAX(MAX(IFNULL(dtopen, 0), IFNULL(dtlogin, 0), IFNULL(dtlogout, 0))) FROM customers), 0))"))
        .value_or(0)
        .toLongLong();
}

void SandboxDatabase::setSetting(const QString &key, const QString &value)
{
    // This is an upsert: a new key is inserted and an existing key has its value replaced, so each
    // key keeps exactly one row.
    exec(QStringLiteral("INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
         {key, value});
}

SandboxDatabase::Transaction::Transaction(SandboxDatabase &database)
    : m_database(database)
{
    // IMMEDIATE takes the write lock when the transaction starts, so a competing writer in another
    // process waits here under the busy timeout.
    m_database.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

SandboxDatabase::Transaction::~Transaction()
{
    if (m_done)
        return;
    // A destructor must not throw, including while another exception is unwinding, so a failed
    // rollback is swallowed.
    try {
        m_database.exec(QStringLiteral("ROLLBACK"));
    } catch (const SandboxError &) {
        // Nothing more to undo when the rollback itself fails.
    }
}

void SandboxDatabase::Transaction::commit()
{
    // m_done is set only after COMMIT succeeds; if COMMIT throws, the destructor still tries a
    // rollback.
    m_database.exec(QStringLiteral("COMMIT"));
    m_done = true;
}
