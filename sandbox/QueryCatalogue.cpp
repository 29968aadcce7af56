/*
 * Dispatches numbered queries and saves by id from run. The three saves take the raw delta packet
 * and hand it to the account or order desk. Every other query first has its parameter list
 * unpacked into QueryParams, then is answered by a desk or by a packet built here from the
 * database or the market. A service session is held to kServiceQueries before any dispatch, and
 * every failure, including an unreadable parameter list, leaves as a SandboxError.
 */
#include "sandbox/QueryCatalogue.h"

#include "dataset/DataSetError.h"
#include "dataset/ParamList.h"
#include "sandbox/AccountDesk.h"
#include "sandbox/OrderDesk.h"
#include "sandbox/PacketBuilder.h"
#include "sandbox/QueryParams.h"
#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxError.h"
#include "sandbox/SandboxMarket.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Rows per page of the broadcasts query.
constexpr int kBroadcastPage = 20;
// Upper bound on the ticks tickHistory returns for one range.
constexpr qint64 kMaxTicks = 20000;

// Every funds type code fundsFlow accepts; when the query gives no "stype", all of them are
// queried.
const QStringList kFundTypes = {"DP", "WH", "PL", "PF", "CF", "FC", "AD", "DV", "PM", "TZS", "ZS"};

// The queries the registration service account may run; customers run all others.
const QStringList kServiceQueries = {"100304", "100207"};

// A DataSetError from unpacking is rethrown as a SandboxError with its text, so the client gets an
// ordinary refusal instead of a server error.
QueryParams paramsOf(const QVariant &paramList)
{
    try {
        return QueryParams(UnpackParamList(paramList));
    } catch (const DataSetError &error) {
        throw SandboxError(QStringLiteral("参数列表无法读取: %1").arg(QString::fromUtf8(error.what())));
    }
}

QByteArray deltaOf(const QVariant &paramList)
{
    // A save must carry a QByteArray delta; a variant of any other type, such as a packed
    // parameter list, is refused.
    if (paramList.metaType() != QMetaType::fromType<QByteArray>())
        throw SandboxError(QStringLiteral("保存需要数据包"));
    return paramList.toByteArray();
}

// "('FC','AD')" as the funds-flow window sends it, or a bare code.
QStringList fundTypesOf(const QString &text)
{
    // `list` checks the whole text is a parenthesized, comma-separated list of quoted upper-case
    // codes; `code` then picks each code out of it, so "('FC','AD')" yields FC and AD.
    static const QRegularExpression list(QStringLiteral("^\\(\\s*'[A-Z]+'\\s*(,\\s*'[A-Z]+'\\s*)*\\)$"));
    static const QRegularExpression code(QStringLiteral("[A-Z]+"));
    const QString trimmed = text.trimmed();
    QStringList codes;
    // A bare code is taken only if it is a known type; text that is neither a known code nor a
    // well-formed list leaves `codes` empty and is refused. Codes from a list are checked one by
    // one afterwards, so "('FC','XX')" is refused on XX.
    if (kFundTypes.contains(trimmed))
        codes.append(trimmed);
    else if (list.match(trimmed).hasMatch())
        for (const QRegularExpressionMatch &match : code.globalMatch(trimmed))
            codes.append(match.captured());
    if (codes.isEmpty())
        throw SandboxError(QStringLiteral("资金类型 %1 无效").arg(text));
    for (const QString &type : codes)
        if (!kFundTypes.contains(type))
            throw SandboxError(QStringLiteral("资金类型 %1 无效").arg(type));
    return codes;
}

// A count of 3 gives "?,?,?", letting fundsFlow bind each funds type as its own parameter in the
// IN clause.
QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.fill(QStringLiteral("?"), count);
    return marks.join(QLatin1Char(','));
}

}  // namespace

QueryCatalogue::QueryCatalogue(SandboxDatabase &database, const SandboxClock &clock, const SandboxMarket &market,
                               AccountDesk &accounts, OrderDesk &orders)
    : m_database(database)
    , m_clock(clock)
    , m_market(market)
    , m_accounts(accounts)
    , m_orders(orders)
{
}

QVariant QueryCatalogue::run(SandboxSession &session, const QString &id, const QVariant &paramList)
{
    // This check comes before every branch, saves included, so a service session can reach only
    // 100304 and the 100207 save.
    if (session.service && !kServiceQueries.contains(id))
        throw SandboxError(QStringLiteral("无权执行 %1").arg(id));
    // The saves are matched before paramsOf runs, because their payload is a delta packet and not
    // a parameter list.
    if (id == "100207") {
        m_accounts.saveAccount(session, deltaOf(paramList));
        return {};
    }
    if (id == "100211") {
        m_accounts.savePassword(session, deltaOf(paramList));
        return {};
    }
    if (id == "888802") {
        m_orders.placeOrders(session, deltaOf(paramList));
        return {};
    }
    // From here on the payload is unpacked for every remaining query, even one that reads no
    // parameters, so an unreadable list refuses those too.
    const QueryParams params = paramsOf(paramList);
    if (id == "100204")
        return periods();
    if (id == "100212")
        return m_accounts.passwordRecord(session, params);
    if (id == "100214")
        return products();
    if (id == "100215")
        return m_accounts.accountRecord(session);
    if (id == "100221")
        return m_accounts.guideList(session);
    if (id == "100222")
        return m_accounts.partners(session, params);
    if (id == "100304")
        return systemParameters();
    if (id == "100312")
        return broadcasts(params);
    if (id == "888800")
        return m_orders.orderTemplate();
    if (id == "888801")
        return m_orders.openOrders(session);
    if (id == "888Q01")
        return m_orders.orderHistory(session, params);
    if (id == "888Q03")
        return m_accounts.balances(session);
    if (id == "888Q05")
        return tickHistory(params);
    if (id == "888Q07")
        return m_orders.teamTrades(session, params);
    if (id == "888Q08")
        return fundsFlow(session, params);
    // The one answer that is a QString instead of a packet.
    if (id == "888TCT")
        return m_market.tickerText(m_clock.nowSeconds());
    throw SandboxError(QStringLiteral("未知的查询编号 %1").arg(id));
}

QByteArray QueryCatalogue::systemParameters()
{
    return BuildPacket({PacketColumn::text("PID", 10), PacketColumn::text("PName", 60), PacketColumn::text("PValue", 100)},
                       m_database.rows(QStringLiteral("SELECT pid, pname, pvalue FROM sysparams ORDER BY pid")));
}

QByteArray QueryCatalogue::periods()
{
    return BuildPacket({PacketColumn::integer("FrameData"), PacketColumn::text("sname", 20), PacketColumn::integer("state")},
                       m_database.rows(QStringLiteral("SELECT framedata, sname, state FROM periods ORDER BY framedata")));
}

QByteArray QueryCatalogue::products()
{
    QList<QVariantList> rows;
    for (const SandboxProduct &product : m_market.products())
        rows.append({product.symbol, product.name, product.feedSymbol, product.digits, product.order, product.rate, 0.0});
    return BuildPacket({PacketColumn::integer("symbol"), PacketColumn::text("sname", 30), PacketColumn::text("dsymbol", 10),
                        PacketColumn::integer("digit"), PacketColumn::integer("ord"), PacketColumn::number("RATE"),
                        PacketColumn::number("tick")},
                       rows);
}

// The newest page, or the page before "First" or after "Last" (message numbers).
QByteArray QueryCatalogue::broadcasts(const QueryParams &params)
{
    const QString columns = QStringLiteral("SELECT pid, dt, ctheme, ccontent, csender FROM broadcasts ");
    QList<QVariantList> rows;
    // "First" wins when both are given. With First the query takes the 20 messages numbered just
    // below it, newest first; with Last the 20 just above it, oldest first; with neither the 20
    // newest.
    if (const std::optional<qint64> first = params.integer("First"))
        rows = m_database.rows(columns + QStringLiteral("WHERE pid < ? ORDER BY pid DESC LIMIT ?"), {*first, kBroadcastPage});
    else if (const std::optional<qint64> last = params.integer("Last"))
        rows = m_database.rows(columns + QStringLiteral("WHERE pid > ? ORDER BY pid LIMIT ?"), {*last, kBroadcastPage});
    else
        rows = m_database.rows(columns + QStringLiteral("ORDER BY pid DESC LIMIT ?"), {kBroadcastPage});
    // The descending queries come back newest first, so every page is sorted here to reach the
    // client in ascending message order.
    std::sort(rows.begin(), rows.end(), [](const QVariantList &a, const QVariantList &b) { return a[0].toLongLong() < b[0].toLongLong(); });
    return broadcastPacket(rows);
}

QByteArray QueryCatalogue::broadcastPacket(const QList<QVariantList> &rows)
{
    return BuildPacket({PacketColumn::integer("Pid"), PacketColumn::dateTime("dt"), PacketColumn::text("ctheme", 100),
                        PacketColumn::memo("ccontent"), PacketColumn::text("csender", 30)},
                       rows);
}

// One tick per second of the range, never beyond the current second; a long range is thinned
// evenly to at most kMaxTicks ticks.
QByteArray QueryCatalogue::tickHistory(const QueryParams &params)
{
    // Feed symbols are compared case-insensitively after trimming; if several products share a
    // feed symbol, the last one in the product list is used.
    const QString feedSymbol = params.text("dsymbol").value_or(QString()).trimmed();
    std::optional<SandboxProduct> product;
    for (const SandboxProduct &candidate : m_market.products())
        if (candidate.feedSymbol.compare(feedSymbol, Qt::CaseInsensitive) == 0)
            product = candidate;
    if (!product)
        throw SandboxError(QStringLiteral("未知的商品 %1").arg(feedSymbol));
    const qint64 start = params.requiredInteger("dtStart");
    // The end is clipped to the current second so no future price is served; a range that is
    // reversed or lies wholly in the future gives an empty packet.
    const qint64 end = std::min(params.requiredInteger("dtEnd"), m_clock.nowSeconds());
    QList<QVariantList> rows;
    if (end >= start) {
        // A range with end - start = 100000 gives step 100000 / 20000 + 1 = 6 and so 16667 ticks;
        // a difference of up to 19999 gives step 1 and one tick per second.
        const qint64 step = (end - start) / kMaxTicks + 1;
        for (qint64 second = start; second <= end; second += step)
            rows.append({second, SandboxMarket::priceText(m_market.priceAt(*product, second), product->digits)});
    }
    // Prices as the ticker feed writes them, so that history and live ticks of a second agree.
    return BuildPacket({PacketColumn::largeint("time"), PacketColumn::text("price", 24)}, rows);
}

QByteArray QueryCatalogue::fundsFlow(const SandboxSession &session, const QueryParams &params)
{
    // Without "custid" the query covers the team of the customer named by "All"; either way
    // requireInTeam first checks that the session may see that customer.
    const bool wholeTeam = !params.has("custid");
    const qint64 custid = wholeTeam ? params.requiredInteger("All") : params.requiredInteger("custid");
    m_accounts.requireInTeam(session, custid);
    const QList<int> customers = wholeTeam ? m_accounts.team(int(custid)) : QList<int>{int(custid)};
    const std::optional<QString> typeText = params.text("stype");
    const QStringList types = typeText ? fundTypesOf(*typeText) : kFundTypes;
    const QString user = params.text("Userid").value_or(QString()).trimmed();
    QList<QVariantList> rows;
    for (int customer : customers) {
        // Bound values follow the placeholders in order: the customer, the dtStart/dtEnd range in
        // seconds, a flag that is 1 when Userid is empty so the user filter passes, Userid twice
        // for the userid and the numeric custid comparisons, then one value per funds type.
        QVariantList values{customer, params.requiredDateTime("dtStart"), params.requiredDateTime("dtEnd"), int(user.isEmpty()), user, user};
        for (const QString &type : types)
            values.append(type);
        // Each customer's rows are ordered by pid, but the joined result is grouped by customer in
        // team order, not ordered by pid overall.
        rows += m_database.rows(
            QStringLiteral("SELECT x.pid, c.userid, g.sname, x.billid, x.custid, x.stype, x.befamount, x.amount, x.rjezs,"
                           " x.lastamount, x.dtlog FROM funds x JOIN customers c ON c.custid = x.custid"
                           " LEFT JOIN customers g ON g.custid = c.guide WHERE x.custid = ? AND x.dtlog BETWEEN ? AND ?"
                           " AND (? OR c.userid = ? OR CAST(c.custid AS TEXT) = ?) AND x.stype IN (%1) ORDER BY x.pid")
                .arg(placeholders(types.size())),
            values);
    }
    return BuildPacket({PacketColumn::integer("PId"), PacketColumn::text("userid", 20), PacketColumn::text("sname", 50),
                        PacketColumn::integer("BillID"), PacketColumn::integer("CustID"), PacketColumn::text("stype", 4),
                        PacketColumn::number("BefAmount"), PacketColumn::number("Amount"), PacketColumn::number("RJEZS"),
                        PacketColumn::number("LastAmount"), PacketColumn::dateTime("dtLog")},
                       rows);
}
