/*
 * Serves account requests against the customers, orders, funds and counters tables, taking the
 * session's customer number as the subject instead of one carried in the request. Queries run one
 * SELECT and pack its rows with BuildPacket, whose column list must match the SELECT column for
 * column. Saves decode a delta packet with DeltaChanges and check each change against the session:
 * service sessions may only insert practice accounts, and others may only modify their own row.
 * All changes of a save run inside one transaction, committed after the last one. A new practice
 * account needs a customer number that the same session drew earlier through drawCustomerNumber,
 * and the insert then takes that number out of the session.
 */
#include "sandbox/AccountDesk.h"

#include "sandbox/DeltaChanges.h"
#include "sandbox/PacketBuilder.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxError.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// The customer and everyone below it in the introduction tree.
const QString kTeamOf = QStringLiteral(
    "WITH RECURSIVE team(custid) AS (SELECT ? UNION SELECT c.custid FROM customers c JOIN team t ON c.guide = t.custid) ");

// What a new practice account starts with, as a deposit.
constexpr double kPracticeDeposit = 10000;
// The top of the level scale that applyForLevel accepts, so a customer at level 3 has nothing
// higher to apply for.
constexpr int kHighestLevel = 3;

// The details a customer may change in its own row, in lower case. updateOwnRecord lowers each
// changed column's name before looking it up here, and only a name that matches is spliced into
// its UPDATE.
const QStringList kEditableColumns = {"bankname", "bankcode", "tel", "fax", "area", "zipcode", "address"};
// Filled in by the account window itself; not stored.
const QStringList kShownOnlyColumns = {"OpenTrades", "MTMpl"};

// True only for exactly sixteen hexadecimal digits of either case, so an empty text or seventeen
// digits fail.
bool isDigest(const QString &text)
{
    static const QRegularExpression digest(QStringLiteral("^[0-9A-Fa-f]{16}$"));
    return digest.match(text).hasMatch();
}

// Trims surrounding white space first and then cuts to maxLength characters, so "  Ann Lee  " with
// a limit of 3 gives "Ann".
QString trimmedText(const QVariant &value, int maxLength)
{
    return value.toString().trimmed().left(maxLength);
}

}  // namespace

AccountDesk::AccountDesk(SandboxDatabase &database, const SandboxClock &clock)
    : m_database(database)
    , m_clock(clock)
{
}

std::optional<AccountDesk::Account> AccountDesk::accountWithPassword(const QString &userId, const QString &passwordDigest)
{
    // When the trimmed id is not a decimal number, -1 is bound to the custid test, so then only
    // the userid comparison picks rows.
    bool isNumber = false;
    const qint64 number = userId.trimmed().toLongLong(&isNumber);
    const QList<QVariantList> rows = m_database.rows(
        QStringLiteral("SELECT custid, userid, password, sname, itype, iusertype, state, service FROM customers"
                       " WHERE userid = ? OR custid = ?"),
        {userId.trimmed(), isNumber ? QVariant(number) : QVariant(-1)});
    // The two tests can match different customers, for example "1002" as one customer's userid and
    // another customer's number. The first row whose stored digest equals the given one, ignoring
    // case, wins; with no such row the result is nullopt.
    for (const QVariantList &row : rows) {
        if (row[2].toString().compare(passwordDigest, Qt::CaseInsensitive) == 0)
            return Account{row[0].toInt(), row[1].toString(), row[3].toString(), row[4].toInt(), row[5].toInt(),
                           row[6].toInt() == 1, row[7].toInt() != 0};
    }
    return std::nullopt;
}

AccountDesk::LoginAccount AccountDesk::login(const QString &userId, const QString &passwordDigest, const QString &peerAddress)
{
    const std::optional<Account> account = accountWithPassword(userId, passwordDigest);
    // An unknown user and a wrong digest raise the same error, because accountWithPassword returns
    // nullopt for both.
    if (!account)
        throw SandboxError(QStringLiteral("用户名或密码错误"));
    if (!account->open)
        throw SandboxError(QStringLiteral("账户已停用"));
    // The login time and peer address are stamped only after both checks pass, so a refused login
    // leaves them as they were.
    m_database.exec(QStringLiteral("UPDATE customers SET dtlogin = ?, iplogin = ? WHERE custid = ?"),
                    {m_clock.nowSeconds(), peerAddress, account->custid});
    const QByteArray reply = BuildPacket(
        {PacketColumn::integer("custid"), PacketColumn::text("userid", 20), PacketColumn::text("sname", 50),
         PacketColumn::integer("itype"), PacketColumn::integer("iusertype")},
        {{account->custid, account->userid, account->name, account->itype, account->iusertype}});
    return LoginAccount{account->custid, account->userid, account->service, reply};
}

void AccountDesk::recordLogout(int custid)
{
    m_database.exec(QStringLiteral("UPDATE customers SET dtlogout = ? WHERE custid = ?"), {m_clock.nowSeconds(), custid});
}

QList<int> AccountDesk::team(int custid)
{
    // The recursive query starts from custid itself and adds each customer whose guide is already
    // in the team. UNION drops repeats, so a loop of guides still ends. The result always holds
    // custid, even when no such customer exists.
    QList<int> members;
    for (const QVariantList &row : m_database.rows(kTeamOf + QStringLiteral("SELECT custid FROM team"), {custid}))
        members.append(row[0].toInt());
    return members;
}

void AccountDesk::requireInTeam(const SandboxSession &session, qint64 custid)
{
    // A service session is refused for every customer, its own included. Other sessions may reach
    // only customers in their own team.
    if (session.service || !team(session.custid).contains(int(custid)))
        throw SandboxError(QStringLiteral("无权访问客户 %1 的数据").arg(custid));
}

QByteArray AccountDesk::accountRecord(const SandboxSession &session)
{
    // The two subqueries count the customer's orders in state 0 and sum their mtmpl, with COALESCE
    // turning an empty sum into 0. An unknown custid yields a packet with no rows.
    const QList<QVariantList> rows = m_database.rows(
        QStringLiteral("SELECT c.custid, c.userid, c.sname, c.balance, c.zsbalance, c.freeze, c.itype, c.iusertype,"
                       " c.ulevel, c.upulevel,"
                       " (SELECT COUNT(*) FROM orders o WHERE o.custid = c.custid AND o.state = 0),"
                       " (SELECT COALESCE(SUM(mtmpl), 0) FROM orders o WHERE o.custid = c.custid AND o.state = 0),"
                       " c.bankname, c.bankcode, c.tel, c.idcard, c.fax, c.email, c.area, c.zipcode, c.address,"
                       " c.dtlogin, c.dtlogout, c.iplogin, c.currency, c.dtopen"
                       " FROM customers c WHERE c.custid = ?"),
        {session.custid});
    // Columns are matched to the SELECT by position, so a new column must go at the same place in
    // both lists.
    return BuildPacket({PacketColumn::integer("Custid"), PacketColumn::text("userID", 20), PacketColumn::text("sname", 50),
                        PacketColumn::number("balance"), PacketColumn::number("zsbalance"), PacketColumn::number("Freeze"),
                        PacketColumn::integer("itype"), PacketColumn::integer("iusertype"), PacketColumn::integer("Ulevel"),
                        PacketColumn::integer("upUlevel"), PacketColumn::integer("OpenTrades"), PacketColumn::number("MTMpl"),
                        PacketColumn::text("bankname", 60), PacketColumn::text("bankcode", 40), PacketColumn::text("tel", 30),
                        PacketColumn::text("IDcard", 20), PacketColumn::text("fax", 30), PacketColumn::text("email", 60),
                        PacketColumn::text("area", 40), PacketColumn::text("zipcode", 10), PacketColumn::text("address", 100),
                        PacketColumn::dateTime("dtlogin"), PacketColumn::dateTime("dtlogout"), PacketColumn::text("iplogin", 40),
                        PacketColumn::text("currency", 10), PacketColumn::dateTime("dtopen")},
                       rows);
}

QByteArray AccountDesk::balances(const SandboxSession &session)
{
    return BuildPacket({PacketColumn::number("balance"), PacketColumn::number("zsbalance")},
                       m_database.rows(QStringLiteral("SELECT balance, zsbalance FROM customers WHERE custid = ?"), {session.custid}));
}

QByteArray AccountDesk::guideList(const SandboxSession &session)
{
    // Lists the session's whole team, itself included, in order of customer number.
    return BuildPacket({PacketColumn::integer("custid"), PacketColumn::text("sname", 50), PacketColumn::text("userid", 20)},
                       m_database.rows(kTeamOf + QStringLiteral("SELECT c.custid, c.sname, c.userid FROM customers c"
                                                                " JOIN team USING (custid) ORDER BY c.custid"),
                                       {session.custid}));
}

QByteArray AccountDesk::partners(const SandboxSession &session, const QueryParams &params)
{
    // Without a custid parameter the session's own team is listed. Any other number must pass
    // requireInTeam before the query runs.
    const qint64 custid = params.integer("custid").value_or(session.custid);
    requireInTeam(session, custid);
    // The LEFT JOIN keeps members that have no guide; their GuideID and Guidename come back null.
    const QList<QVariantList> rows = m_database.rows(
        kTeamOf + QStringLiteral("SELECT c.userid, c.sname, c.ulevel, c.compid, c.compname, g.userid, g.sname, c.tel, c.fax,"
                                 " c.email, c.zipcode, c.area, c.address FROM customers c JOIN team USING (custid)"
                                 " LEFT JOIN customers g ON g.custid = c.guide ORDER BY c.custid"),
        {custid});
    return BuildPacket({PacketColumn::text("userID", 20), PacketColumn::text("sname", 50), PacketColumn::integer("Ulevel"),
                        PacketColumn::text("compuserID", 20), PacketColumn::text("compname", 60), PacketColumn::text("GuideID", 20),
                        PacketColumn::text("Guidename", 50), PacketColumn::text("tel", 30), PacketColumn::text("fax", 30),
                        PacketColumn::text("email", 60), PacketColumn::text("zipcode", 10), PacketColumn::text("area", 40),
                        PacketColumn::text("address", 100)},
                       rows);
}

QByteArray AccountDesk::passwordRecord(const SandboxSession &session, const QueryParams &params)
{
    // The requested CustID must be the session's own, and the query then uses session.custid in
    // any case.
    if (params.requiredInteger("CustID") != session.custid)
        throw SandboxError(QStringLiteral("只能读取本账户的密码记录"));
    return BuildPacket({PacketColumn::integer("custid"), PacketColumn::text("userid", 20), PacketColumn::text("password", 32)},
                       m_database.rows(QStringLiteral("SELECT custid, userid, password FROM customers WHERE custid = ?"),
                                       {session.custid}));
}

void AccountDesk::savePassword(const SandboxSession &session, const QByteArray &deltaBytes)
{
    const DeltaChanges delta = DeltaChanges::FromBytes(deltaBytes);
    // Every update of the delta shares one transaction, and commit is reached only after every
    // change has passed its checks.
    SandboxDatabase::Transaction transaction(m_database);
    for (const DeltaChange &change : delta.changes()) {
        // Each change must be a modification whose custid, read after the change, is the session's
        // own.
        if (change.kind != DeltaChange::Kind::Modify || delta.valueOf(change, "custid").toLongLong() != session.custid)
            throw SandboxError(QStringLiteral("只能修改本账户的密码"));
        // Only the password column may be marked changed, with the name compared regardless of
        // case.
        for (int column = 0; column < delta.columnCount(); ++column)
            if (change.changed[column] && delta.columnName(column).compare("password", Qt::CaseInsensitive) != 0)
                throw SandboxError(QStringLiteral("不允许修改字段 %1").arg(delta.columnName(column)));
        // If the password is not marked changed, its original value is read back, and that value
        // must still pass the digest check.
        const QString digest = delta.valueOf(change, "password").toString();
        if (!isDigest(digest))
            throw SandboxError(QStringLiteral("密码格式无效"));
        m_database.exec(QStringLiteral("UPDATE customers SET password = ? WHERE custid = ?"), {digest, session.custid});
    }
    transaction.commit();
}

void AccountDesk::saveAccount(SandboxSession &session, const QByteArray &deltaBytes)
{
    const DeltaChanges delta = DeltaChanges::FromBytes(deltaBytes);
    SandboxDatabase::Transaction transaction(m_database);
    // Service sessions may only insert and other sessions may only modify. Deletions and any other
    // pairing abort the whole save.
    for (const DeltaChange &change : delta.changes()) {
        if (change.kind == DeltaChange::Kind::Insert && session.service)
            insertPracticeAccount(session, delta, change);
        else if (change.kind == DeltaChange::Kind::Modify && !session.service)
            updateOwnRecord(session, delta, change);
        else
            throw SandboxError(QStringLiteral("不允许的账户操作"));
    }
    transaction.commit();
}

void AccountDesk::updateOwnRecord(const SandboxSession &session, const DeltaChanges &delta, const DeltaChange &change)
{
    const std::optional<int> custidColumn = delta.column("custid");
    // The row must carry a custid column whose original value is the session's and which the
    // change leaves alone. The UPDATEs below are keyed by session.custid, so this ties them to the
    // row the client edited.
    if (!custidColumn || change.original.value(*custidColumn).toLongLong() != session.custid || change.changed[*custidColumn])
        throw SandboxError(QStringLiteral("只能修改本账户的资料"));
    for (int column = 0; column < delta.columnCount(); ++column) {
        // Columns not marked changed are skipped, so a row sent back with only tel changed issues
        // a single UPDATE.
        if (!change.changed[column])
            continue;
        const QString name = delta.columnName(column).toLower();
        const QVariant value = change.values[column];
        if (kEditableColumns.contains(name))
            m_database.exec(QStringLiteral("UPDATE customers SET %1 = ? WHERE custid = ?").arg(name),
                            {trimmedText(value, 100), session.custid});
        else if (name == QLatin1String("upulevel"))
            applyForLevel(session, value.toInt());
        else if (!kShownOnlyColumns.contains(delta.columnName(column), Qt::CaseInsensitive))
            throw SandboxError(QStringLiteral("不允许修改字段 %1").arg(delta.columnName(column)));
    }
}

// A customer may apply for the level one above its own, once, up to the highest.
void AccountDesk::applyForLevel(const SandboxSession &session, int level)
{
    // value(0) gives an empty list when the customer has no row, and that list then fails the size
    // check.
    const QVariantList account = m_database.rows(QStringLiteral("SELECT iusertype, ulevel, upulevel FROM customers WHERE custid = ?"),
                                                 {session.custid}).value(0);
    // Only iusertype 2 may apply. For example, with ulevel 1 and upulevel 1 only a request for 2
    // passes. After it, upulevel 2 differs from ulevel 1, so each further request is refused until
    // ulevel also reaches 2.
    const bool allowed = account.size() == 3 && account[0].toInt() == 2 && account[1].toInt() == account[2].toInt()
                         && level == account[1].toInt() + 1 && level <= kHighestLevel;
    if (!allowed)
        throw SandboxError(QStringLiteral("不能申请等级 %1").arg(level));
    m_database.exec(QStringLiteral("UPDATE customers SET upulevel = ? WHERE custid = ?"), {level, session.custid});
}

void AccountDesk::insertPracticeAccount(SandboxSession &session, const DeltaChanges &delta, const DeltaChange &change)
{
    const qint64 custid = delta.valueOf(change, "custid").toLongLong();
    // The number must be one this session drew with drawCustomerNumber and has not used yet, so a
    // client cannot choose an arbitrary number.
    if (!session.drawnNumbers.contains(custid))
        throw SandboxError(QStringLiteral("客户编号 %1 未经分配").arg(custid));
    if (delta.valueOf(change, "itype").toInt() != 0)
        throw SandboxError(QStringLiteral("只能开设模拟账户"));
    const QString userid = trimmedText(delta.valueOf(change, "userid"), 20);
    const QString digest = delta.valueOf(change, "password").toString();
    // The userid is trimmed and cut to 20 characters before the empty and duplicate checks, so the
    // id that is checked is the id that is stored.
    if (userid.isEmpty() || !isDigest(digest))
        throw SandboxError(QStringLiteral("账户ID或密码无效"));
    if (m_database.value(QStringLiteral("SELECT 1 FROM customers WHERE userid = ?"), {userid}))
        throw SandboxError(QStringLiteral("账户ID %1 已存在").arg(userid));
    bool guideIsNumber = false;
    // A guide that is not a number, or that names no non-service customer, is stored as null
    // instead of being refused.
    const qint64 guide = delta.valueOf(change, "Guide").toString().trimmed().toLongLong(&guideIsNumber);
    const bool guideExists = guideIsNumber && m_database.value(QStringLiteral("SELECT 1 FROM customers WHERE custid = ? AND service = 0"), {guide});
    const qint64 now = m_clock.nowSeconds();
    // The account opens with state 1, itype 0, iusertype 2, both levels at 0, currency CNY and
    // kPracticeDeposit as its balance. The free-text fields are trimmed and cut to fixed lengths.
    m_database.exec(
        QStringLiteral("INSERT INTO customers (custid, userid, password, sname, itype, iusertype, ulevel, upulevel, balance,"
                       " guide, compid, parentid, state, area, idcard, email, address, tel, mobile, currency, dtopen, checksum)"
                       " VALUES (?, ?, ?, ?, 0, 2, 0, 0, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, 'CNY', ?, ?)"),
        {custid, userid, digest, trimmedText(delta.valueOf(change, "SName"), 50), kPracticeDeposit,
         guideExists ? QVariant(guide) : QVariant(QMetaType::fromType<qint64>()),
         trimmedText(delta.valueOf(change, "compid"), 30), trimmedText(delta.valueOf(change, "parentid"), 30),
         trimmedText(delta.valueOf(change, "Area"), 40), trimmedText(delta.valueOf(change, "IDCard"), 20),
         trimmedText(delta.valueOf(change, "Email"), 60), trimmedText(delta.valueOf(change, "Address"), 100),
         trimmedText(delta.valueOf(change, "Tel"), 30), trimmedText(delta.valueOf(change, "Mobile"), 20), now,
         trimmedText(delta.valueOf(change, "checksum"), 20)});
    // A DP funds entry records the opening deposit going from 0 to kPracticeDeposit, stamped with
    // the same time as dtopen.
    m_database.exec(QStringLiteral("INSERT INTO funds (custid, stype, befamount, amount, rjezs, lastamount, dtlog)"
                                   " VALUES (?, 'DP', 0, ?, 0, ?, ?)"),
                    {custid, kPracticeDeposit, kPracticeDeposit, now});
    // The number is removed only after both inserts ran. A refused insert throws before this line,
    // so the number stays drawn for another try.
    session.drawnNumbers.remove(custid);
}

qint64 AccountDesk::drawCustomerNumber(SandboxSession &session)
{
    // The increment and the read of the counter commit together in one transaction.
    SandboxDatabase::Transaction transaction(m_database);
    m_database.exec(QStringLiteral("UPDATE counters SET value = value + 1 WHERE name = 'customer'"));
    const qint64 number = m_database.value(QStringLiteral("SELECT value FROM counters WHERE name = 'customer'"))->toLongLong();
    transaction.commit();
    // The session remembers the number so that insertPracticeAccount will accept it later.
    session.drawnNumbers.insert(number);
    return number;
}
