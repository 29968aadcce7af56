/*
 * Serves the HTML pages under /fund. answer looks the request up in a static table of path, method
 * and guard, turns a SandboxError into a generic 500 page, and adds the same content and security
 * headers to every reply. guarded checks body size, form encoding, session cookie and form token
 * before it calls the handler. Handlers that change state answer with a 303 back to /fund and
 * leave their result in the session's one-shot message. Sessions are kept in m_sessions under a
 * random hex id, and expired ones are dropped each time a request looks up its session; money is
 * counted in integer cents and stored as cents divided by 100.
 */
#include "sandbox/FundPage.h"

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxError.h"
#include "sysinfo/SysInfo.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <utility>

namespace {

// Thirty minutes in milliseconds, compared with lastUseMs on the sandbox clock.
constexpr qint64 kIdleLimitMs = 30 * 60 * 1000;
// A body longer than 4096 bytes gets a 413 before any parsing, on every route.
constexpr qsizetype kMaxFormBytes = 4 * 1024;
// One million in cents, 100,000,000. Only a single deposit is capped; a withdrawal is limited by
// the balance alone.
constexpr qint64 kMaxDepositCents = 1'000'000 * 100;
// How many of the newest funds rows the flow page shows.
constexpr int kFlowRows = 50;
// Sixteen random bytes give 32 hex characters, for both session ids and tokens.
constexpr size_t kRandomBytes = 16;

const QByteArray kCookieName = "fundsession";
const QString kTitle = QStringLiteral("出入金管理");
const QString kInvalidAmount = QStringLiteral("金额无效：请输入大于 0、最多两位小数的金额");

// Inlined into every page, which is why the Content-Security-Policy header allows 'unsafe-inline'
// styles.
const QString kStyle = QStringLiteral(
    "body { font-family: sans-serif; margin: 0; background: #f3f5f7; color: #222; }\n"
    "main { max-width: 46em; margin: 2em auto; padding: 1.5em 2em; background: #fff; border: 1px solid #d5dae0; }\n"
    "h1 { font-size: 1.4em; margin-top: 0; }\n"
    "label { display: inline-block; min-width: 5em; }\n"
    "input, button { font: inherit; padding: 0.25em 0.5em; }\n"
    "form { margin: 0.8em 0; }\n"
    "#message { min-height: 1.3em; color: #a04800; }\n"
    "#balance, #bonus { font-weight: bold; }\n"
    "table { border-collapse: collapse; width: 100%; }\n"
    "th, td { border: 1px solid #d5dae0; padding: 0.3em 0.6em; text-align: right; }\n"
    "th:nth-child(-n+2), td:nth-child(-n+2) { text-align: left; }\n");

// For text read from the database: converts the value to a string and HTML-escapes it.
QString escaped(const QVariant &value)
{
    return value.toString().toHtmlEscaped();
}

// Formats cents with exactly two decimals, e.g. 12345 becomes "123.45".
QString money(qint64 cents)
{
    return QString::number(double(cents) / 100.0, 'f', 2);
}

// The inverse of money for stored amounts. Rounding to the nearest cent matters: 0.29 * 100 is
// 28.999999999999996 in binary, and qRound64 turns it into 29 rather than truncating to 28.
qint64 centsOf(const QVariant &amount)
{
    return qRound64(amount.toDouble() * 100.0);
}

// A positive amount with at most two decimals, in cents; nullopt for anything else.
std::optional<qint64> amountOf(const QString &text)
{
    // Up to 12 integer digits and an optional point with one or two decimals. The pattern is
    // anchored, so the whole trimmed text must match; signs, separators and exponents fail.
    static const QRegularExpression amount(QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,12})(?:\\.([0-9]{1,2}))?")));
    const QRegularExpressionMatch match = amount.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // For "12.5" the integer part gives 1200 and "5" is padded to "50", so the result is 1250.
    // Without decimals the empty capture pads to "00". Twelve digits times 100 stays far inside
    // qint64.
    const qint64 cents = match.captured(1).toLongLong() * 100 + match.captured(2).leftJustified(2, QLatin1Char('0')).toLongLong();
    // Rejects "0", "0.00" and similar zero amounts.
    if (cents <= 0)
        return std::nullopt;
    return cents;
}

// Maps the stype codes of the funds table to display labels; an unknown code is shown as itself,
// and flowRow escapes the result.
QString fundTypeName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("DP"), QStringLiteral("入金")},   {QStringLiteral("WH"), QStringLiteral("出金")},
        {QStringLiteral("PL"), QStringLiteral("交易")},   {QStringLiteral("PM"), QStringLiteral("收益")},
        {QStringLiteral("PF"), QStringLiteral("利息")},   {QStringLiteral("CF"), QStringLiteral("佣金")},
        {QStringLiteral("FC"), QStringLiteral("财务费")}, {QStringLiteral("AD"), QStringLiteral("调整")},
        {QStringLiteral("DV"), QStringLiteral("红利")},   {QStringLiteral("TZS"), QStringLiteral("交易赠送")},
        {QStringLiteral("ZS"), QStringLiteral("活动赠送")},
    };
    return names.value(code, code);
}

// Needs the sodium_init done in the constructor before randombytes_buf may be used.
QByteArray randomHex()
{
    std::array<unsigned char, kRandomBytes> bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex();
}

// Drops the query, e.g. "/fund?x=1" becomes "/fund".
QByteArray pathOf(QByteArrayView target)
{
    const qsizetype query = target.indexOf('?');
    return (query < 0 ? target : target.first(query)).toByteArray();
}

// Returns the value of the first cookie whose name matches exactly: the '=' in the prefix keeps a
// cookie such as "fundsessionx" from matching. An absent cookie yields an empty value, which
// matches no session because every id is 32 hex characters.
QByteArray cookieValue(const QByteArray &cookies, const QByteArray &name)
{
    for (const QByteArray &cookie : cookies.split(';')) {
        const QByteArray trimmed = cookie.trimmed();
        if (trimmed.startsWith(name + '='))
            return trimmed.sliced(name.size() + 1);
    }
    return {};
}

// Compares only the media type, ignoring case and parameters such as "; charset=utf-8".
bool isForm(const http::MessageParser &request)
{
    const QByteArray type = request.header("Content-Type");
    const qsizetype parameters = type.indexOf(';');
    return (parameters < 0 ? type : type.first(parameters)).trimmed().toLower() == "application/x-www-form-urlencoded";
}

QUrlQuery formOf(const QByteArray &body)
{
    // A form writes spaces as '+', which QUrlQuery leaves as they are.
    return QUrlQuery(QString::fromUtf8(QByteArray(body).replace('+', "%20")));
}

// Fully decoded value of the named item; a missing item gives an empty string.
QString field(const QUrlQuery &form, const QString &name)
{
    return form.queryItemValue(name, QUrl::FullyDecoded);
}

// The title fills both the title and the h1. The content goes in unescaped, so callers escape it.
// The multi-argument arg substitutes all three in one pass, so a '%' sequence inside the style or
// the content is never replaced again.
QByteArray html(const QString &title, const QString &content)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                          "<title>%1</title>\n<style>\n%2</style>\n</head>\n<body>\n<main>\n<h1>%1</h1>\n%3</main>\n</body>\n</html>\n")
        .arg(title, kStyle, content)
        .toUtf8();
}

QString backLink()
{
    return QStringLiteral("<p><a id=\"back\" href=\"/fund\">返回出入金管理</a></p>\n");
}

// The token is hex, so it needs no escaping.
QString tokenField(const QByteArray &token)
{
    return QStringLiteral("<input type=\"hidden\" name=\"token\" value=\"%1\">").arg(QString::fromLatin1(token));
}

// `id` is at once the form id, the last segment of the action path and the prefix of the input id,
// so it must name a POST route such as deposit or withdraw.
QString amountForm(const QString &id, const QString &verb, const QByteArray &token)
{
    return QStringLiteral("<form id=\"%1\" method=\"post\" action=\"/fund/%1\">\n"
                          "<label for=\"%1-amount\">%2金额</label> <input id=\"%1-amount\" name=\"amount\" inputmode=\"decimal\""
                          " autocomplete=\"off\">\n%3 <button type=\"submit\">%2</button>\n</form>\n")
        .arg(id, verb, tokenField(token));
}

// Expects sname and userid at indexes 0 and 1. An empty row gives invalid values, which print as
// empty text.
QString customerLine(const QVariantList &customer)
{
    return QStringLiteral("<p>客户：<span id=\"customer\">%1</span>　账号：<span id=\"userid\">%2</span></p>\n")
        .arg(escaped(customer.value(0)), escaped(customer.value(1)));
}

// The row holds flow's columns in their SELECT order: dtlog in seconds, stype, amount, rjezs,
// lastamount.
QString flowRow(const QVariantList &row)
{
    return QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td></tr>\n")
        .arg(SandboxClock::fromSeconds(row[0].toLongLong()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             fundTypeName(row[1].toString()).toHtmlEscaped(), money(centsOf(row[2])), money(centsOf(row[3])),
             money(centsOf(row[4])));
}

// After a refusal the typed account id is put back, so only the password must be typed again; both
// texts are escaped.
QByteArray signInPage(const QString &message, const QString &account = {})
{
    return html(kTitle,
                QStringLiteral("<form id=\"signin\" method=\"post\" action=\"/fund/signin\">\n"
                               "<p><label for=\"account\">账号</label> <input id=\"account\" name=\"account\" value=\"%1\""
                               " autocomplete=\"username\"></p>\n"
                               "<p><label for=\"password\">密码</label> <input id=\"password\" name=\"password\" type=\"password\""
                               " autocomplete=\"current-password\"></p>\n"
                               "<p><button type=\"submit\">登录</button></p>\n</form>\n<p id=\"message\">%2</p>\n"
                               "<p>请使用真实账户登录；模拟账户不能出入金。</p>\n")
                    .arg(account.toHtmlEscaped(), message.toHtmlEscaped()));
}

http::HeaderList redirectHome()
{
    return {{"Location", "/fund"}};
}

// Path keeps the cookie to /fund, and SameSite=Strict keeps browsers from sending it on cross-site
// requests. Clearing sends an empty value with Max-Age=0, which makes the browser delete the
// cookie.
QByteArray sessionCookie(const QByteArray &id, bool clear)
{
    return kCookieName + '=' + id + "; Path=/fund; " + (clear ? "Max-Age=0; " : "") + "HttpOnly; SameSite=Strict";
}

}  // namespace

// One row of the routing table. Its handler is called through a pointer to member in guarded.
struct FundPage::Route {
    // With Session, a request without a session is redirected to /fund. With SessionAndToken, a
    // request whose form lacks the session's token also gets a 403.
    enum class Guard { None, Session, SessionAndToken };

    const char *path;
    const char *method;
    Guard guard;
    Reply (FundPage::*handler)(Session *session, const QUrlQuery &form);
};

FundPage::FundPage(SandboxDatabase &database, const SandboxClock &clock)
    : m_database(database)
    , m_clock(clock)
    , m_accounts(database, clock)
{
    // randombytes_buf may be used only after sodium_init succeeds; a negative result means
    // failure, so no FundPage exists without random numbers.
    if (sodium_init() < 0)
        throw SandboxError(QStringLiteral("libsodium cannot start: no secure random numbers"));
}

bool FundPage::serves(QByteArrayView target)
{
    // Matches "/fund" with any query and every target under "/fund/", but not "/funds".
    return pathOf(target) == "/fund" || target.startsWith("/fund/");
}

QByteArray FundPage::answer(const http::MessageParser &request)
{
    Reply reply;
    // Only SandboxError is caught. Its detail goes to the log, and the user sees a generic page.
    try {
        reply = route(request);
    } catch (const SandboxError &error) {
        qWarning("zord: the fund page failed: %s", error.what());
        reply = {500, html(QStringLiteral("服务器错误"), QStringLiteral("<p>操作未能完成，请稍后再试。</p>\n") + backLink()), {}};
    }
    // Added after the handler's own headers (Location, Set-Cookie, Allow), so redirects and error
    // pages carry them too; no-store keeps balance pages out of caches.
    reply.headers += {
        {"Content-Type", "text/html; charset=utf-8"},
        {"Cache-Control", "no-store"},
        {"Content-Security-Policy", "default-src 'self'; style-src 'self' 'unsafe-inline'; form-action 'self'"},
        {"X-Content-Type-Options", "nosniff"},
    };
    return http::response(reply.status, reply.body, request.keepAlive(), reply.headers);
}

FundPage::Reply FundPage::route(const http::MessageParser &request)
{
    using Guard = Route::Guard;
    static const Route routes[] = {
        {"/fund", "GET", Guard::None, &FundPage::home},
        {"/fund/flow", "GET", Guard::Session, &FundPage::flow},
        {"/fund/signin", "POST", Guard::None, &FundPage::signIn},
        {"/fund/deposit", "POST", Guard::SessionAndToken, &FundPage::deposit},
        {"/fund/withdraw", "POST", Guard::SessionAndToken, &FundPage::withdraw},
        {"/fund/signout", "POST", Guard::SessionAndToken, &FundPage::signOut},
    };
    const QByteArray path = pathOf(request.path());
    const QByteArray &method = request.method();
    // Matched by path alone so that a wrong method can be told apart from a wrong path.
    const auto found = std::find_if(std::begin(routes), std::end(routes), [&](const Route &route) { return path == route.path; });
    const bool knownMethod = method == "GET" || method == "POST";
    // For example: an unknown path with GET gets 404; an unknown path with PUT gets 405 with
    // "Allow: GET, POST"; POST to /fund/flow gets 405 with "Allow: GET".
    if (found == std::end(routes) && knownMethod)
        return {404, html(QStringLiteral("页面不存在"), QStringLiteral("<p>没有这个页面。</p>\n") + backLink()), {}};
    if (found == std::end(routes) || method != found->method)
        return {405, html(QStringLiteral("不支持的请求"), QStringLiteral("<p>这个页面不接受该请求方法。</p>\n") + backLink()),
                {{"Allow", found == std::end(routes) ? QByteArray("GET, POST") : QByteArray(found->method)}}};
    return guarded(*found, request);
}

// The checks every request of a route passes before its handler: the form's size and kind, the
// session and the session's token.
FundPage::Reply FundPage::guarded(const Route &route, const http::MessageParser &request)
{
    using Guard = Route::Guard;
    if (request.body().size() > kMaxFormBytes)
        return {413, html(QStringLiteral("请求过大"), QStringLiteral("<p>表单内容过长。</p>\n") + backLink()), {}};
    const bool isPost = request.method() == "POST";
    if (isPost && !isForm(request))
        return {415, html(QStringLiteral("不支持的表单"), QStringLiteral("<p>请通过页面上的表单提交。</p>\n") + backLink()), {}};
    // GET routes get an empty form, so their query strings are never read as fields.
    const QUrlQuery form = isPost ? formOf(request.body()) : QUrlQuery();
    // Looked up even for unguarded routes, so that home can show the account page and the lookup
    // renews the idle time.
    Session *session = sessionOf(request);
    // The 303 leads to /fund, where home shows the sign-in page.
    if (route.guard != Guard::None && !session)
        return {303, {}, redirectHome()};
    // Here `session` is non-null, because SessionAndToken already failed the check above when it
    // was missing.
    if (route.guard == Guard::SessionAndToken && !hasToken(*session, form))
        return {403, html(QStringLiteral("请求无效"), QStringLiteral("<p>表单已失效或来源不明，请返回出入金页面重新操作。</p>\n") + backLink()), {}};
    // Handlers of unguarded routes may receive nullptr.
    return (this->*route.handler)(session, form);
}

// The session the request's cookie names, now used again; nullptr when it names none.
FundPage::Session *FundPage::sessionOf(const http::MessageParser &request)
{
    // Expiry runs before the lookup, so a session idle past the limit is gone rather than renewed
    // by this request.
    dropExpiredSessions();
    const auto found = m_sessions.find(cookieValue(request.header("Cookie"), kCookieName));
    if (found == m_sessions.end())
        return nullptr;
    // Restarts the 30-minute idle window.
    found->lastUseMs = m_clock.now().toMSecsSinceEpoch();
    // Points into m_sessions and must not be used once that hash changes; signOut and accountPage
    // remove the session only after their last use of it.
    return &*found;
}

// Compared in constant time, so that the answer's timing tells nothing of the token.
bool FundPage::hasToken(const Session &session, const QUrlQuery &form) const
{
    // A missing token reads as empty and fails the length check. The length is checked first
    // because sodium_memcmp compares buffers of one given length.
    const QByteArray token = field(form, QStringLiteral("token")).toLatin1();
    return token.size() == session.token.size() && sodium_memcmp(token.constData(), session.token.constData(), size_t(token.size())) == 0;
}

void FundPage::dropExpiredSessions()
{
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    // The comparison is strict, so a session idle for exactly 30 minutes still counts.
    m_sessions.removeIf([now](const auto &entry) { return now - entry.value().lastUseMs > kIdleLimitMs; });
}

FundPage::Reply FundPage::home(Session *session, const QUrlQuery &)
{
    if (!session)
        return {200, signInPage({}), {}};
    return accountPage(*session);
}

FundPage::Reply FundPage::accountPage(Session &session)
{
    // value(0) of an empty result is an empty list, which is how a vanished customer is detected
    // below.
    const QVariantList customer = m_database.rows(QStringLiteral("SELECT sname, userid, balance, zsbalance FROM customers WHERE custid = ?"),
                                                  {session.custid}).value(0);
    if (customer.isEmpty()) {
        m_sessions.remove(session.id);  // the account is gone
        return {200, signInPage({}), {}};
    }
    // std::exchange empties the message as the page renders it, so a reload no longer shows it.
    const QString content =
        customerLine(customer)
        + QStringLiteral("<p>可用余额：<span id=\"balance\">%1</span> 元</p>\n<p>赠金：<span id=\"bonus\">%2</span> 元（赠金不可出金）</p>\n"
                         "<p id=\"message\">%3</p>\n")
              .arg(money(centsOf(customer[2])), money(centsOf(customer[3])), std::exchange(session.message, {}).toHtmlEscaped())
        + amountForm(QStringLiteral("deposit"), QStringLiteral("入金"), session.token)
        + amountForm(QStringLiteral("withdraw"), QStringLiteral("出金"), session.token)
        + QStringLiteral("<p><a id=\"flow\" href=\"/fund/flow\" target=\"_blank\">资金流水</a></p>\n"
                         "<form id=\"signout\" method=\"post\" action=\"/fund/signout\">%1 <button type=\"submit\">退出登录</button></form>\n")
              .arg(tokenField(session.token));
    return {200, html(kTitle, content), {}};
}

FundPage::Reply FundPage::flow(Session *session, const QUrlQuery &)
{
    // `session` is non-null because the route is guarded by Session.
    const QVariantList customer =
        m_database.rows(QStringLiteral("SELECT sname, userid FROM customers WHERE custid = ?"), {session->custid}).value(0);
    // Newest first; pid orders rows logged in the same second.
    const QList<QVariantList> rows = m_database.rows(
        QStringLiteral("SELECT dtlog, stype, amount, rjezs, lastamount FROM funds WHERE custid = ? ORDER BY dtlog DESC, pid DESC LIMIT ?"),
        {session->custid, kFlowRows});
    QString table;
    for (const QVariantList &row : rows)
        table += flowRow(row);
    // Replaces the empty body with one placeholder row spanning the five columns.
    if (rows.isEmpty())
        table = QStringLiteral("<tr><td colspan=\"5\">暂无记录</td></tr>\n");
    const QString content = customerLine(customer)
                            + QStringLiteral("<table id=\"flowtable\">\n<thead><tr><th>时间</th><th>类型</th><th>金额</th><th>赠金</th>"
                                             "<th>余额</th></tr></thead>\n<tbody>\n%1</tbody>\n</table>\n")
                                  .arg(table)
                            + backLink();
    return {200, html(QStringLiteral("资金流水"), content), {}};
}

FundPage::Reply FundPage::signIn(Session *, const QUrlQuery &form)
{
    // The password reaches accountWithPassword only through HashPassword.
    const QString accountId = field(form, QStringLiteral("account"));
    const std::optional<AccountDesk::Account> account =
        m_accounts.accountWithPassword(accountId, HashPassword(field(form, QStringLiteral("password"))));
    if (const std::optional<QString> refusal = signInRefusal(account))
        return {200, signInPage(*refusal, accountId), {}};
    // Id and token are independent random values. Signing in again makes a new session and leaves
    // any old one to expire.
    const Session session{randomHex(), account->custid, randomHex(), m_clock.now().toMSecsSinceEpoch(), {}};
    m_sessions.insert(session.id, session);
    // Redirecting means a reload does not post the password again.
    return {303, {}, redirectHome() + http::HeaderList{{"Set-Cookie", sessionCookie(session.id, false)}}};
}

std::optional<QString> FundPage::signInRefusal(const std::optional<AccountDesk::Account> &account) const
{
    if (!account)
        return QStringLiteral("账号或密码错误");  // the same whether the account or the password is wrong
    // Checked in this order: a closed account, then a service account. After those, only itype 1
    // may sign in, and any other type gets the refusal for simulated accounts.
    if (!account->open)
        return QStringLiteral("账户已停用");
    if (account->service)
        return QStringLiteral("该账户不能出入金");
    if (account->itype != 1)
        return QStringLiteral("模拟账户不能出入金");
    return std::nullopt;
}

FundPage::Reply FundPage::deposit(Session *session, const QUrlQuery &form)
{
    const std::optional<qint64> cents = amountOf(field(form, QStringLiteral("amount")));
    // A bad amount leads back to the account page with a message, not to an error status.
    if (!cents)
        return afterAction(*session, kInvalidAmount);
    // For example, "1000000" gives exactly the limit and is accepted, while "1000000.01" gives
    // 100000001 cents and is refused.
    if (*cents > kMaxDepositCents)
        return afterAction(*session, QStringLiteral("入金失败：单笔入金不能超过 %1").arg(money(kMaxDepositCents)));
    move(session->custid, *cents, QStringLiteral("DP"));
    return afterAction(*session, QStringLiteral("入金成功：%1").arg(money(*cents)));
}

FundPage::Reply FundPage::withdraw(Session *session, const QUrlQuery &form)
{
    const std::optional<qint64> cents = amountOf(field(form, QStringLiteral("amount")));
    if (!cents)
        return afterAction(*session, kInvalidAmount);
    // Passed as negative cents; move refuses when the balance does not cover them.
    const Movement movement = move(session->custid, -*cents, QStringLiteral("WH"));
    // The message shows the balance as it was before the attempt.
    if (!movement.made)
        return afterAction(*session, QStringLiteral("出金失败：金额 %1 超过可用余额 %2").arg(money(*cents), money(movement.balanceBefore)));
    return afterAction(*session, QStringLiteral("出金成功：%1").arg(money(*cents)));
}

// Adds `cents` to the balance, or takes them when negative and the balance covers them, with
// the funds row, in one transaction. The bonus is never touched.
FundPage::Movement FundPage::move(int custid, qint64 cents, const QString &fundType)
{
    SandboxDatabase::Transaction transaction(m_database);
    // A missing customer row reads as a balance of 0.
    const qint64 before = centsOf(m_database.value(QStringLiteral("SELECT balance FROM customers WHERE custid = ?"), {custid}).value_or(0));
    const qint64 after = before + cents;
    // For example, a balance of 50.00 is 5000 cents; withdrawing 60.00 gives -1000, so the method
    // returns before commit with nothing written and reports 5000.
    if (after < 0)
        return {before, false};
    // Stored as cents divided by 100, e.g. 4000 cents becomes 40.0.
    m_database.exec(QStringLiteral("UPDATE customers SET balance = ? WHERE custid = ?"), {double(after) / 100.0, custid});
    // The funds row holds the balance before, the signed amount, a zero bonus part, the balance
    // after and the sandbox time in seconds; billid is NULL because no order is involved.
    m_database.exec(QStringLiteral("INSERT INTO funds (custid, billid, stype, befamount, amount, rjezs, lastamount, dtlog)"
                                   " VALUES (?, NULL, ?, ?, ?, 0, ?, ?)"),
                    {custid, fundType, double(before) / 100.0, double(cents) / 100.0, double(after) / 100.0, m_clock.nowSeconds()});
    transaction.commit();
    return {before, true};
}

// After a form: back to the account page (a reload sends nothing again), which shows `message` once.
FundPage::Reply FundPage::afterAction(Session &session, const QString &message)
{
    // Replaces any earlier message not yet shown.
    session.message = message;
    return {303, {}, redirectHome()};
}

FundPage::Reply FundPage::signOut(Session *session, const QUrlQuery &)
{
    // Also ends the session on the server; the cookie is only cleared in the browser.
    m_sessions.remove(session->id);
    return {303, {}, redirectHome() + http::HeaderList{{"Set-Cookie", sessionCookie({}, true)}}};
}
