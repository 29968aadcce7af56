/*
 * Fills a new sandbox database with demo products, periods, parameters, accounts, funds rows and
 * broadcasts, all inside one transaction. Every seeded time is counted back from the machine's
 * wall clock read once. RedateDemoData later shifts those same time columns together, so the
 * seeded history keeps its spacing.
 */
#include "sandbox/SandboxSeed.h"

#include "sandbox/SandboxDatabase.h"
#include "sysinfo/SysInfo.h"

#include <QDateTime>

namespace {

struct SeedProduct {
    int symbol;
    const char *name;
    const char *feedSymbol;
    int digits;
    double rate;
    double basePrice;
    double dailyMove;
};

// The symbol is also written as the `ord` column, so products list in symbol order; rate is the
// percent paid on a won order.
const SeedProduct kProducts[] = {
    {1, "黄金", "XAUUSD", 2, 80, 1850.00, 0.010},
    {2, "白银", "XAGUSD", 3, 80, 23.500, 0.015},
    {3, "欧元美元", "EURUSD", 5, 75, 1.08500, 0.004},
    {4, "英镑美元", "GBPUSD", 5, 75, 1.27000, 0.005},
    {5, "原油", "USOIL", 2, 85, 78.00, 0.020},
};

// Each period row gets a label built from its minute count.
const int kPeriods[] = {1, 5, 15, 30, 60};

// Each row is a parameter id, its name and its value, all stored as text.
const char *const kParameters[][3] = {
    {"1003", "模拟账户前缀", "MN"},
    {"1006", "开放模拟账户注册", "1"},
    {"1008", "公司编号", "8"},
    {"1017", "最大持仓单数", "10"},
    {"1021", "单笔最大金额", "5000"},
    {"1022", "最大持仓金额", "20000"},
    {"1023", "单笔最小金额", "10"},
    {"1045", "默认推荐人", "2001,演示推荐人"},
    {"1047", "默认下单金额", "100"},
};

struct SeedAccount {
    int custid;
    const char *userid;
    const char *name;
    int itype;
    int level;
    // Zero means no guide; seedAccounts writes a NULL guide for it.
    int guide;  // 0: none
    double deposit;
    double bonus;
};

const SeedAccount kAccounts[] = {
    {1001, "ZR1001", "王大明", 1, 1, 0, 50000, 500},
    {1002, "ZR1002", "李小红", 1, 0, 1001, 10000, 0},
    {1003, "ZR1003", "张伟", 1, 0, 1001, 8000, 0},
    {1004, "ZR1004", "陈静", 1, 0, 1002, 5000, 0},
    {2001, "MN2001", "模拟用户", 0, 0, 0, 100000, 0},
};

const char *const kBroadcasts[][2] = {
    {"欢迎使用演示交易终端", "这是本机沙盒后台的演示环境，所有账户与资金均为演示数据。"},
    {"交易时间", "周一 08:00 至周六 04:00 可以下单，周日休市。"},
    {"结算说明", "订单在所选周期结束时按当时价格结算：猜对获得本金加预收益，价格不变退回本金。"},
};

constexpr qint64 kSecondsPerDay = 86400;

// The local date and time are read as if they were UTC, so the seconds count the local wall-clock
// reading. At UTC+8, a local 08:00 yields the epoch second of 08:00 UTC, 28800 seconds more than
// the true instant.
qint64 machineWallClockSeconds()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

void seedMarket(SandboxDatabase &database)
{
    for (const SeedProduct &product : kProducts)
        database.exec(QStringLiteral("INSERT INTO products VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                      {product.symbol, QString::fromUtf8(product.name), QString::fromLatin1(product.feedSymbol),
                       product.digits, product.symbol, product.rate, product.basePrice, product.dailyMove});
    for (int minutes : kPeriods)
        database.exec(QStringLiteral("INSERT INTO periods VALUES (?, ?, 1)"),
                      {minutes, QStringLiteral("%1分钟").arg(minutes)});
    for (const auto &parameter : kParameters)
        database.exec(QStringLiteral("INSERT INTO sysparams VALUES (?, ?, ?)"),
                      {QString::fromLatin1(parameter[0]), QString::fromUtf8(parameter[1]), QString::fromUtf8(parameter[2])});
}

void seedAccounts(SandboxDatabase &database, qint64 now)
{
    // Accounts and their deposits are dated 30 days before now.
    const qint64 opened = now - 30 * kSecondsPerDay;
    // One digest serves every demo account, since they all share the demo password.
    const QString digest = HashPassword(demo::kPassword);
    for (const SeedAccount &account : kAccounts) {
        const QVariant guide = account.guide ? QVariant(account.guide) : QVariant(QMetaType::fromType<int>());
        // The level fills both ulevel and upulevel, and parentid is "8" followed by the customer
        // number, so 1002 gets "81002".
        database.exec(QStringLiteral("INSERT INTO customers (custid, userid, password, sname, itype, iusertype, ulevel,"
                                     " upulevel, balance, zsbalance, guide, compid, parentid, tel, email, area, address,"
                                     " currency, compname, dtopen) VALUES (?, ?, ?, ?, ?, 2, ?, ?, ?, ?, ?, ?, '8',"
                                     " '13800000000', 'demo@example.com', '上海', '演示路 1 号', 'CNY', '演示公司', ?)"),
                      {account.custid, QString::fromLatin1(account.userid), digest, QString::fromUtf8(account.name),
                       account.itype, account.level, account.level, account.deposit, account.bonus, guide,
                       QStringLiteral("8%1").arg(account.custid), opened});
        // The deposit row starts from a zero balance and leaves the deposit as the last amount.
        database.exec(QStringLiteral("INSERT INTO funds (custid, stype, befamount, amount, rjezs, lastamount, dtlog)"
                                     " VALUES (?, 'DP', 0, ?, 0, ?, ?)"),
                      {account.custid, account.deposit, account.deposit, opened});
        // A bonus gets its own row one minute after the deposit. It keeps the balance at the
        // deposit and records the bonus in rjezs, as 500 for account 1001.
        if (account.bonus > 0)
            database.exec(QStringLiteral("INSERT INTO funds (custid, stype, befamount, amount, rjezs, lastamount, dtlog)"
                                         " VALUES (?, 'ZS', ?, 0, ?, ?, ?)"),
                          {account.custid, account.deposit, account.bonus, account.deposit, opened + 60});
    }
    // The registration service account stores its password as sent rather than as a digest; it has
    // iusertype 9 and the service flag set.
    database.exec(QStringLiteral("INSERT INTO customers (custid, userid, password, sname, itype, iusertype, service, dtopen)"
                                 " VALUES (9998, ?, ?, '注册服务', 0, 9, 1, ?)"),
                  {demo::kServiceUser, demo::kServicePassword, opened});
    // Seeds the counter row named customer with 3000.
    database.exec(QStringLiteral("INSERT INTO counters VALUES ('customer', 3000)"));
}

void seedBroadcasts(SandboxDatabase &database, qint64 now)
{
    // Broadcasts start two days back, one hour apart: now minus 172800, minus 169200 and minus
    // 165600.
    qint64 sent = now - 2 * kSecondsPerDay;
    for (const auto &broadcast : kBroadcasts) {
        database.exec(QStringLiteral("INSERT INTO broadcasts (dt, ctheme, ccontent, csender) VALUES (?, ?, ?, '系统')"),
                      {sent, QString::fromUtf8(broadcast[0]), QString::fromUtf8(broadcast[1])});
        sent += 3600;
    }
}

}  // namespace

void SeedDemoData(SandboxDatabase &database)
{
    const qint64 now = machineWallClockSeconds();
    SandboxDatabase::Transaction transaction(database);
    seedMarket(database);
    seedAccounts(database, now);
    seedBroadcasts(database, now);
    transaction.commit();
}

// Only customers.dtopen, funds.dtlog and broadcasts.dt move. A negative `seconds` moves them back,
// and all three updates are committed together.
void RedateDemoData(SandboxDatabase &database, qint64 seconds)
{
    SandboxDatabase::Transaction transaction(database);
    database.exec(QStringLiteral("UPDATE customers SET dtopen = dtopen + ?"), {seconds});
    database.exec(QStringLiteral("UPDATE funds SET dtlog = dtlog + ?"), {seconds});
    database.exec(QStringLiteral("UPDATE broadcasts SET dt = dt + ?"), {seconds});
    transaction.commit();
}
