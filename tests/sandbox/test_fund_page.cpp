// The fund page on the sandbox's HTTP port, driven as a browser drives it over a loopback socket:
// who may sign in, deposits and withdrawals reaching the database and the terminal's queries,
// what is refused without changing anything, sessions kept apart, escaping, and the answers to
// requests the page does not serve.

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxSeed.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "wire/HttpFraming.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Refusal texts shared by several cases, compared with what the page's message element shows.
const QString kInvalidAmount = QStringLiteral("金额无效：请输入大于 0、最多两位小数的金额");
const QString kWrongPassword = QStringLiteral("账号或密码错误");

struct Answer {
    // A parser for responses; append, isComplete and takeRest let ReadAnswer split pipelined
    // answers.
    http::MessageParser message{http::MessageParser::Kind::Response};

    int status() const { return message.status(); }
    QByteArray header(const char *name) const { return message.header(name); }
    QString html() const { return QString::fromUtf8(message.body()); }
    // The text inside the element with this id; nullopt when the page has no such element.
    std::optional<QString> element(const QString &id) const
    {
        // Matches id="…", the rest of that tag, and the text up to the next '<'. For example,
        // <span id="balance">50000.00</span> yields 50000.00, and an empty element yields an empty
        // string rather than nullopt; the text is returned still HTML-escaped.
        const QRegularExpression pattern(QStringLiteral("id=\"%1\"[^>]*>([^<]*)<").arg(id));
        const QRegularExpressionMatch match = pattern.match(html());
        return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
    }
    // The sign-in form is recognised by its exact opening tag.
    bool isSignInForm() const { return html().contains(QStringLiteral("<form id=\"signin\" method=\"post\" action=\"/fund/signin\">")); }
};

// Reads one response after another from a connection.
bool ReadAnswer(QTcpSocket &socket, Answer &answer, QByteArray &rest)
{
    // rest holds the bytes that followed the previous response on this connection; they are fed in
    // first, and exchange leaves rest empty.
    answer.message.append(std::exchange(rest, {}));
    // Each wait lasts up to ten seconds, and the loop ends once the message is complete or the
    // socket yields nothing more.
    while (!answer.message.isComplete() && socket.waitForReadyRead(10000))
        answer.message.append(socket.readAll());
    // Any bytes past the complete message are kept for the next answer.
    rest = answer.message.takeRest();
    return answer.message.isComplete();
}

// Opens one connection, writes all the requests at once and reads exactly `answers` responses in
// order; asking for more answers than the server sends ends in time-outs.
QList<Answer> Exchange(quint16 port, const QByteArray &requests, int answers = 1)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(10000));
    socket.write(requests);
    QList<Answer> received(answers);
    QByteArray rest;
    for (Answer &answer : received)
        EXPECT_TRUE(ReadAnswer(socket, answer, rest)) << requests.left(80).constData();
    return received;
}

QByteArray Request(const QByteArray &method, const QByteArray &target, const QByteArray &cookie, const QByteArray &body = {},
                   const QByteArray &contentType = "application/x-www-form-urlencoded", bool keepAlive = false)
{
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    if (!cookie.isEmpty())
        request += "Cookie: theme=dark; " + cookie + "\r\n";
    if (method == "POST")
        request += "Content-Type: " + contentType + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Connection: close by default, so the server ends the connection after one answer; keep-alive
    // is used only for pipelining.
    return request + "Connection: " + (keepAlive ? "keep-alive" : "close") + "\r\n\r\n" + body;
}

QByteArray FormBody(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QByteArrayList pairs;
    for (const auto &[name, value] : fields)
        pairs.append(QByteArray(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

// One browser: it keeps the session cookie the page sets and the token of the last account page
// it read, and follows no redirect by itself.
class Browser {
public:
    explicit Browser(const RunningSandbox &sandbox)
        : m_port(sandbox.httpPort())
    {
    }

    // Every GET and POST passes through remember, so the cookie and the token follow the last
    // answer.
    Answer get(const QByteArray &target) { return remember(send(Request("GET", target, cookie))); }
    Answer post(const QByteArray &target, const QByteArray &body) { return remember(send(Request("POST", target, cookie, body))); }
    Answer signIn(const QString &account, const QString &password)
    {
        return post("/fund/signin", FormBody({{"account", account}, {"password", password}}));
    }
    // Posts an amount with this browser's token; the account page it is sent back to.
    Answer act(const QByteArray &action, const QString &amount)
    {
        // The token is the one from the last page read that contained a token field.
        const Answer redirect = post("/fund/" + action, FormBody({{"amount", amount}, {"token", token}}));
        // Accepted and refused actions alike answer 303 to /fund; the outcome only shows on the
        // GET that follows.
        EXPECT_EQ(redirect.status(), 303) << action.constData() << " " << qPrintable(amount);
        EXPECT_EQ(redirect.header("Location"), "/fund");
        return get("/fund");
    }
    // send skips remember, so raw requests leave the cookie and the token as they were.
    Answer send(const QByteArray &request) { return Exchange(m_port, request).value(0); }

    // Only "name=value" is kept, and it is sent with every request.
    QByteArray cookie;
    QString token;

private:
    Answer remember(Answer answer)
    {
        const QByteArray setCookie = answer.header("Set-Cookie");
        if (!setCookie.isEmpty())
            cookie = setCookie.first(setCookie.indexOf(';'));
        // A page without a token field leaves the previous token in place.
        static const QRegularExpression tokenField(QStringLiteral("name=\"token\" value=\"([^\"]*)\""));
        const QRegularExpressionMatch match = tokenField.match(answer.html());
        if (match.hasMatch())
            token = match.captured(1);
        return answer;
    }

    quint16 m_port;
};

class FundWebPage : public testing::Test {
protected:
    // A browser signed in to the account page.
    Browser signedIn(const QString &account = demo::kRealUser)
    {
        Browser browser(sandbox);
        const Answer redirect = browser.signIn(account, demo::kPassword);
        EXPECT_EQ(redirect.status(), 303) << qPrintable(redirect.html());
        // This GET also reads the account page, which records the token the actions need.
        EXPECT_FALSE(browser.get("/fund").isSignInForm());
        return browser;
    }

    QVariant value(const QString &sql, const QVariantList &values = {})
    {
        QVariant result;
        sandbox.run([&](SandboxServer &server) { result = server.database().value(sql, values).value_or(QVariant()); });
        return result;
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        sandbox.run([&](SandboxServer &server) { server.database().exec(sql, values); });
    }
    double balanceOf(int custid) { return value(QStringLiteral("SELECT balance FROM customers WHERE custid = ?"), {custid}).toDouble(); }
    int fundRows(int custid) { return value(QStringLiteral("SELECT COUNT(*) FROM funds WHERE custid = ?"), {custid}).toInt(); }

    RunningSandbox sandbox;
};

TEST_F(FundWebPage, SignInAcceptsOnlyOpenRealAccountsWithTheirPassword)
{
    // ZR1003 is closed by setting its state to 0. Every row with service = 1 gets the hashed
    // shared password, so a refusal of those accounts cannot come from the password.
    exec(QStringLiteral("UPDATE customers SET state = 0 WHERE userid = 'ZR1003'"));
    exec(QStringLiteral("UPDATE customers SET password = ? WHERE service = 1"), {HashPassword(demo::kPassword)});
    struct Case {
        QString account;
        QString password;
        QString refusal;  // empty: signed in
    };
    // The account name is matched case-insensitively; a wrong, empty or SQL-like input is refused
    // exactly like an unknown account; and practice, service and closed accounts each get their
    // own refusal.
    const Case cases[] = {
        {demo::kRealUser, demo::kPassword, {}},
        {QStringLiteral("zr1001"), demo::kPassword, {}},
        {QStringLiteral("ZR1002"), demo::kPassword, {}},
        {demo::kRealUser, QStringLiteral("654321"), kWrongPassword},
        {demo::kRealUser, {}, kWrongPassword},
        {QStringLiteral("ZR9999"), demo::kPassword, kWrongPassword},
        {QStringLiteral("ZR1001' OR '1'='1"), demo::kPassword, kWrongPassword},
        {demo::kRealUser, QStringLiteral("' OR '1'='1"), kWrongPassword},
        {demo::kPracticeUser, demo::kPassword, QStringLiteral("模拟账户不能出入金")},
        {demo::kServiceUser, demo::kPassword, QStringLiteral("该账户不能出入金")},
        {QStringLiteral("ZR1003"), demo::kPassword, QStringLiteral("账户已停用")},
    };
    for (const Case &expected : cases) {
        SCOPED_TRACE(qPrintable(expected.account + ' ' + expected.password));
        // A new browser for each case, so no cookie carries over from an earlier case.
        Browser browser(sandbox);
        const Answer answer = browser.signIn(expected.account, expected.password);
        if (expected.refusal.isEmpty()) {
            ASSERT_EQ(answer.status(), 303);
            EXPECT_EQ(answer.header("Location"), "/fund");
            EXPECT_TRUE(answer.header("Set-Cookie").endsWith("; Path=/fund; HttpOnly; SameSite=Strict"))
                << answer.header("Set-Cookie").constData();
            // The session id must be at least 32 lower-case hex digits, and it is the only thing
            // the browser keeps.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^fundsession=[0-9a-f]{32,}$")).match(QString::fromLatin1(browser.cookie)).hasMatch())
                << browser.cookie.constData();
            // The page shows the account in upper case, so a sign-in as "zr1001" shows ZR1001.
            EXPECT_EQ(browser.get("/fund").element(QStringLiteral("userid")), expected.account.toUpper());
        } else {
            // A refusal stays on the form with status 200 and sets no cookie.
            EXPECT_EQ(answer.status(), 200);
            EXPECT_TRUE(answer.isSignInForm());
            EXPECT_EQ(answer.element(QStringLiteral("message")), expected.refusal);
            EXPECT_TRUE(answer.header("Set-Cookie").isEmpty());
        }
    }
}

TEST_F(FundWebPage, PagesComeAsUtf8HtmlThatIsNotStoredAndRunsNoForeignContent)
{
    Browser browser = signedIn();
    // An unknown path is included, so the headers are also checked on a 404.
    for (const QByteArray &target : {QByteArray("/fund"), QByteArray("/fund/flow"), QByteArray("/fund/nowhere")}) {
        const Answer answer = browser.get(target);
        EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8") << target.constData();
        EXPECT_EQ(answer.header("Cache-Control"), "no-store");
        EXPECT_EQ(answer.header("Content-Security-Policy"), "default-src 'self'; style-src 'self' 'unsafe-inline'; form-action 'self'");
        EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff");
        EXPECT_TRUE(answer.header("X-Frame-Options").isEmpty()) << "the terminal shows the page in its own view";
        EXPECT_TRUE(answer.html().contains(QStringLiteral("<meta charset=\"utf-8\">")));
    }
    const Answer home = browser.get("/fund");
    EXPECT_TRUE(home.html().contains(QStringLiteral("<title>出入金管理</title>")));
    // The seeded balance and bonus of the real account, shown with two decimals.
    EXPECT_EQ(home.element(QStringLiteral("balance")), QStringLiteral("50000.00"));
    EXPECT_EQ(home.element(QStringLiteral("bonus")), QStringLiteral("500.00"));
    // The message element is present but empty, which gives an empty QString, not nullopt.
    EXPECT_EQ(home.element(QStringLiteral("message")), QString());
    EXPECT_TRUE(home.html().contains(QStringLiteral("<a id=\"flow\" href=\"/fund/flow\" target=\"_blank\">资金流水</a>")));
    for (const char *form : {"deposit", "withdraw", "signout"})
        EXPECT_TRUE(home.html().contains(QStringLiteral("<form id=\"%1\" method=\"post\" action=\"/fund/%1\">").arg(QLatin1String(form)))) << form;
}

TEST_F(FundWebPage, ADepositReachesTheDatabaseTheTerminalAndTheFlow)
{
    Browser browser = signedIn();
    // act posts the amount and then reads the page it is redirected to.
    const Answer page = browser.act("deposit", QStringLiteral("100"));
    EXPECT_EQ(page.element(QStringLiteral("message")), QStringLiteral("入金成功：100.00"));
    EXPECT_EQ(page.element(QStringLiteral("balance")), QStringLiteral("50100.00"));
    // The message is shown on the first GET after an action and is gone on the next one.
    EXPECT_EQ(browser.get("/fund").element(QStringLiteral("message")), QString()) << "a message is shown once";

    QVariantList row;
    sandbox.run([&](SandboxServer &server) {
        // The newest page deposit of customer 1001; the dtlog upper bound is checked inside run,
        // because the sandbox clock can only be read on the server's thread.
        row = server.database().rows(QStringLiteral("SELECT billid, befamount, amount, rjezs, lastamount, dtlog FROM funds"
                                                    " WHERE custid = 1001 AND stype = 'DP' ORDER BY pid DESC LIMIT 1")).value(0);
        ASSERT_EQ(row.size(), 6);
        EXPECT_LE(row[5].toLongLong(), server.clock().nowSeconds());
    });
    // A deposit made on the page carries no billid.
    EXPECT_TRUE(row[0].isNull());
    // befamount, amount, rjezs and lastamount: 50000 + 100 + 0 = 50100.
    EXPECT_EQ(row.mid(1, 4), (QVariantList{50000.0, 100.0, 0.0, 50100.0}));
    EXPECT_GE(row[5].toLongLong(), RunningSandbox::wednesdayMorning().toSecsSinceEpoch());

    // kTransports[0] is the HTTP transport, so the terminal's view of the same data is read over
    // HTTP.
    SandboxClient terminal(sandbox, kTransports[0]);
    ASSERT_TRUE(terminal.login(demo::kRealUser, demo::kPassword).Result);
    EXPECT_DOUBLE_EQ(terminal.table("888Q03").FieldByName("balance").AsFloat(), 50100);
    const QDateTime today = RunningSandbox::wednesdayMorning();
    // The window runs from a minute before the start clock to a day after it, and stype is passed
    // as the list text "('DP')".
    ClientDataSet flow = terminal.table("888Q08", MakeParams({{"dtStart", FieldType::DateTime, today.addSecs(-60)},
                                                              {"dtEnd", FieldType::DateTime, today.addDays(1)},
                                                              {"stype", FieldType::String, "('DP')"},
                                                              {"custid", FieldType::Integer, demo::kRealCustomer}}));
    ASSERT_EQ(flow.RecordCount(), 1) << "the seeded deposit lies a month back";
    EXPECT_EQ(flow.FieldByName("stype").AsString(), QStringLiteral("DP"));
    EXPECT_DOUBLE_EQ(flow.FieldByName("Amount").AsFloat(), 100);
    EXPECT_DOUBLE_EQ(flow.FieldByName("LastAmount").AsFloat(), 50100);
}

TEST_F(FundWebPage, WithdrawalsTakeTheBalanceButNeverMoreNorTheBonus)
{
    Browser browser = signedIn();
    // 50000 − 50 leaves 49950.00 to withdraw.
    EXPECT_EQ(browser.act("withdraw", QStringLiteral("50")).element(QStringLiteral("message")), QStringLiteral("出金成功：50.00"));
    // Counted after the accepted withdrawal, so the refusals below must add no rows.
    const int rows = fundRows(demo::kRealCustomer);

    // Both amounts exceed 49950.00 by at least one cent; the message formats the amount with two
    // decimals, so "60000" appears as 60000.00.
    for (const QString &tooMuch : {QStringLiteral("60000"), QStringLiteral("49950.01")}) {
        const Answer refused = browser.act("withdraw", tooMuch);
        EXPECT_EQ(refused.element(QStringLiteral("message")),
                  QStringLiteral("出金失败：金额 %1 超过可用余额 49950.00").arg(QString::number(tooMuch.toDouble(), 'f', 2)));
        EXPECT_EQ(refused.element(QStringLiteral("balance")), QStringLiteral("49950.00"));
    }
    EXPECT_EQ(fundRows(demo::kRealCustomer), rows);

    // Withdrawing the whole balance leaves the 500.00 bonus untouched, and even one cent more is
    // refused with 0.00 available.
    const Answer emptied = browser.act("withdraw", QStringLiteral("49950.00"));
    EXPECT_EQ(emptied.element(QStringLiteral("balance")), QStringLiteral("0.00"));
    EXPECT_EQ(emptied.element(QStringLiteral("bonus")), QStringLiteral("500.00"));
    EXPECT_EQ(browser.act("withdraw", QStringLiteral("0.01")).element(QStringLiteral("message")),
              QStringLiteral("出金失败：金额 0.01 超过可用余额 0.00"));
    // Withdrawals are stored with negative amounts: −50 leaves 49950, and −49950 leaves 0.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(amount || '>' || lastamount, ' ') FROM funds WHERE custid = 1001 AND stype = 'WH'")),
              QStringLiteral("-50.0>49950.0 -49950.0>0.0"));
}

TEST_F(FundWebPage, AnAmountThatIsNoPositiveSumOfCentsChangesNothing)
{
    struct Case {
        const char *amount;
        QString refusal;  // of a deposit
    };
    // Exponents, hex, decimal commas, full-width digits, NaN, inf, an embedded newline, more than
    // two decimals, zero and an oversized number are all malformed. 1000000.01 is well-formed but
    // exceeds the limit on a single deposit.
    const Case cases[] = {
        {"abc", kInvalidAmount},     {"-5", kInvalidAmount},        {"1e3", kInvalidAmount},
        {"0", kInvalidAmount},       {"0.00", kInvalidAmount},      {"1.234", kInvalidAmount},
        {"", kInvalidAmount},        {" ", kInvalidAmount},         {".5", kInvalidAmount},
        {"5.", kInvalidAmount},      {"12,50", kInvalidAmount},     {"0x10", kInvalidAmount},
        {"NaN", kInvalidAmount},     {"inf", kInvalidAmount},       {"１００", kInvalidAmount},
        {"100\n5", kInvalidAmount},  {"99999999999999999999", kInvalidAmount},
        {"1000000.01", QStringLiteral("入金失败：单笔入金不能超过 1000000.00")},
    };
    Browser browser = signedIn();
    const int rows = fundRows(demo::kRealCustomer);
    for (const Case &expected : cases) {
        SCOPED_TRACE(expected.amount);
        const QString amount = QString::fromUtf8(expected.amount);
        EXPECT_EQ(browser.act("deposit", amount).element(QStringLiteral("message")), expected.refusal);
        // The over-limit case is a well-formed amount, so only the malformed ones are also tried
        // as withdrawals.
        if (expected.refusal == kInvalidAmount) {
            EXPECT_EQ(browser.act("withdraw", amount).element(QStringLiteral("message")), kInvalidAmount);
        }
    }
    // Neither the balance nor the fund rows changed after all the refusals.
    EXPECT_DOUBLE_EQ(balanceOf(demo::kRealCustomer), 50000);
    EXPECT_EQ(fundRows(demo::kRealCustomer), rows);
    // Surrounding spaces are trimmed, and exactly 1000000 is accepted: 50000 + 1000000 =
    // 1050000.00.
    EXPECT_EQ(browser.act("deposit", QStringLiteral(" 1000000 ")).element(QStringLiteral("balance")), QStringLiteral("1050000.00"));
}

TEST_F(FundWebPage, AFormWithoutItsSessionsTokenIsRefused)
{
    Browser owner = signedIn();
    // The second browser supplies a valid token that belongs to another session.
    Browser other = signedIn(QStringLiteral("ZR1002"));
    const int rows = fundRows(demo::kRealCustomer);
    struct Case {
        const char *name;
        QByteArray body;
    };
    const Case cases[] = {
        {"no token", FormBody({{"amount", QStringLiteral("10")}})},
        {"empty token", FormBody({{"amount", QStringLiteral("10")}, {"token", {}}})},
        {"wrong token", FormBody({{"amount", QStringLiteral("10")}, {"token", QString(owner.token).replace(0, 1, owner.token[0] == '0' ? '1' : '0')}})},
        {"token cut short", FormBody({{"amount", QStringLiteral("10")}, {"token", owner.token.chopped(1)}})},
        {"another session's token", FormBody({{"amount", QStringLiteral("10")}, {"token", other.token}})},
    };
    for (const Case &forged : cases) {
        for (const char *action : {"/fund/deposit", "/fund/withdraw", "/fund/signout"}) {
            const Answer answer = owner.post(action, forged.body);
            // Every forged body is refused with 403 on all three actions, and no cookie is set, so
            // even a refused sign-out keeps the session.
            EXPECT_EQ(answer.status(), 403) << forged.name << " " << action;
            EXPECT_TRUE(answer.header("Set-Cookie").isEmpty()) << forged.name << " " << action;
        }
    }
    EXPECT_DOUBLE_EQ(balanceOf(demo::kRealCustomer), 50000);
    EXPECT_EQ(fundRows(demo::kRealCustomer), rows);
    EXPECT_FALSE(owner.get("/fund").isSignInForm()) << "a refused sign-out leaves the session";
}

TEST_F(FundWebPage, EachSessionSeesAndChangesOnlyItsOwnAccount)
{
    Browser first = signedIn();
    Browser second = signedIn(QStringLiteral("ZR1002"));
    // The balance of 1002 is read from the database, because the test does not know its seeded
    // value.
    const double secondBalance = balanceOf(1002);

    first.act("deposit", QStringLiteral("10"));
    const Answer secondPage = second.act("deposit", QStringLiteral("20"));
    EXPECT_EQ(secondPage.element(QStringLiteral("userid")), QStringLiteral("ZR1002"));
    EXPECT_EQ(secondPage.element(QStringLiteral("message")), QStringLiteral("入金成功：20.00"));
    // Formatted the way the page shows amounts, with two decimals.
    EXPECT_EQ(second.get("/fund").element(QStringLiteral("balance")), QString::number(secondBalance + 20, 'f', 2));
    const Answer firstPage = first.get("/fund");
    EXPECT_EQ(firstPage.element(QStringLiteral("userid")), demo::kRealUser);
    EXPECT_EQ(firstPage.element(QStringLiteral("balance")), QStringLiteral("50010.00"));
    // The first account's flow page must not mention the second account.
    EXPECT_FALSE(first.get("/fund/flow").html().contains(QStringLiteral("ZR1002")));

    Browser mixed(sandbox);
    mixed.cookie = second.cookie;
    // The second session's cookie with the first session's token gets 403, because a token only
    // counts for its own session.
    const Answer refused = mixed.post("/fund/withdraw", FormBody({{"amount", QStringLiteral("10")}, {"token", first.token}}));
    EXPECT_EQ(refused.status(), 403);
    EXPECT_DOUBLE_EQ(balanceOf(demo::kRealCustomer), 50010);
    EXPECT_DOUBLE_EQ(balanceOf(1002), secondBalance + 20);
}

TEST_F(FundWebPage, AnUnknownCookieGetsTheSignInFormAndNoAccess)
{
    const Browser owner = signedIn();
    // The session id is everything after '=' in the stored cookie.
    const QByteArray id = owner.cookie.sliced(owner.cookie.indexOf('=') + 1);
    QByteArray altered = id;
    // The first character is swapped between 'a' and 'b', so the length stays the same.
    altered[0] = altered[0] == 'a' ? 'b' : 'a';
    // Variants: one changed character, upper case, one character short, an empty value, and the
    // right id under another cookie name.
    for (const QByteArray &cookie : {"fundsession=" + altered, "fundsession=" + id.toUpper(), "fundsession=" + id.chopped(1),
                                     QByteArray("fundsession="), "othersession=" + id}) {
        Browser stranger(sandbox);
        stranger.cookie = cookie;
        // With an unknown session, GET /fund shows the form, while the flow page and a deposit
        // redirect with 303 rather than answering 403.
        EXPECT_TRUE(stranger.get("/fund").isSignInForm()) << cookie.constData();
        const Answer flow = stranger.get("/fund/flow");
        EXPECT_EQ(flow.status(), 303) << cookie.constData();
        EXPECT_EQ(flow.header("Location"), "/fund");
        const Answer deposit = stranger.post("/fund/deposit", FormBody({{"amount", QStringLiteral("10")}, {"token", owner.token}}));
        EXPECT_EQ(deposit.status(), 303) << cookie.constData();
    }
    EXPECT_DOUBLE_EQ(balanceOf(demo::kRealCustomer), 50000);
}

TEST_F(FundWebPage, TextsFromTheDatabaseAndTheRequestAreEscaped)
{
    // Markup, an ampersand, quotes and a literal %2 must all come through the page as text.
    const QString name = QStringLiteral("<script>alert(1)</script> %2 & \"名\"");
    exec(QStringLiteral("UPDATE customers SET sname = ? WHERE custid = 1001"), {name});
    // A fund row whose type is markup itself, to check the flow table.
    exec(QStringLiteral("INSERT INTO funds (custid, stype, befamount, amount, rjezs, lastamount, dtlog) VALUES (1001, '<i>', 0, 0, 0, 0, 0)"));
    Browser browser = signedIn();
    const QString escapedName = QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt; %2 &amp; &quot;名&quot;");
    for (const QByteArray &target : {QByteArray("/fund"), QByteArray("/fund/flow")}) {
        const Answer page = browser.get(target);
        EXPECT_EQ(page.element(QStringLiteral("customer")), escapedName) << target.constData();
        EXPECT_FALSE(page.html().contains(QStringLiteral("<script>"))) << target.constData();
    }
    EXPECT_TRUE(browser.get("/fund/flow").html().contains(QStringLiteral("<td>&lt;i&gt;</td>"))) << "an unknown fund type as it is";

    const Answer refused = Browser(sandbox).signIn(QStringLiteral("\"><script>x</script>"), demo::kPassword);
    // The refused account name is put back into the form's value attribute escaped, quotes
    // included.
    EXPECT_TRUE(refused.html().contains(QStringLiteral("value=\"&quot;&gt;&lt;script&gt;x&lt;/script&gt;\""))) << qPrintable(refused.html());
    EXPECT_FALSE(refused.html().contains(QStringLiteral("<script>")));
}

TEST_F(FundWebPage, SigningOutEndsTheSessionOnly)
{
    Browser leaving = signedIn();
    // Two sessions of the same account, so signing out can be shown to end only one of them.
    Browser staying = signedIn();
    const QByteArray oldCookie = leaving.cookie;
    const QString oldToken = leaving.token;
    const Answer signedOut = leaving.post("/fund/signout", FormBody({{"token", leaving.token}}));
    EXPECT_EQ(signedOut.status(), 303);
    EXPECT_EQ(signedOut.header("Location"), "/fund");
    // The cookie is cleared with Max-Age=0, and remember keeps the empty "fundsession=".
    EXPECT_TRUE(signedOut.header("Set-Cookie").contains("Max-Age=0")) << signedOut.header("Set-Cookie").constData();
    EXPECT_EQ(leaving.cookie, "fundsession=");

    Browser replay(sandbox);
    replay.cookie = oldCookie;
    EXPECT_TRUE(replay.get("/fund").isSignInForm());
    // The old cookie and token are treated as signed out: the deposit redirects with 303 and the
    // balance stays at 50000.
    EXPECT_EQ(replay.post("/fund/deposit", FormBody({{"amount", QStringLiteral("10")}, {"token", oldToken}})).status(), 303);
    EXPECT_DOUBLE_EQ(balanceOf(demo::kRealCustomer), 50000);
    EXPECT_FALSE(staying.get("/fund").isSignInForm()) << "the customer's other session goes on";
}

TEST_F(FundWebPage, ASessionEndsAfterThirtyMinutesIdleOnTheSandboxClock)
{
    Browser browser = signedIn();
    for (int i = 0; i < 3; ++i) {
        // Three steps of 29 minutes, 87 minutes in all, each one under thirty minutes since the
        // last GET.
        sandbox.run([](SandboxServer &server) { server.advanceClock(29 * 60); });
        EXPECT_FALSE(browser.get("/fund").isSignInForm()) << "each use starts the thirty minutes anew";
    }
    // 31 minutes without use passes the thirty-minute limit.
    sandbox.run([](SandboxServer &server) { server.advanceClock(31 * 60); });
    EXPECT_TRUE(browser.get("/fund").isSignInForm());
}

TEST_F(FundWebPage, TheFlowListsTheLatestFiftyRowsNewestFirst)
{
    Browser browser = signedIn();
    // 50000 + 100 = 50100, then 50100 − 30.5 = 50069.50.
    browser.act("deposit", QStringLiteral("100"));
    browser.act("withdraw", QStringLiteral("30.5"));
    QList<QVariantList> rows;
    sandbox.run([&](SandboxServer &server) {
        // The newest row of customer 1001 is the withdrawal just made.
        rows = server.database().rows(QStringLiteral("SELECT dtlog FROM funds WHERE custid = 1001 ORDER BY pid DESC LIMIT 1"));
    });
    // The stored dtlog is turned back into a time the way the page shows it, so the withdrawal row
    // can be matched exactly.
    const QString withdrawalTime = SandboxClock::fromSeconds(rows.value(0).value(0).toLongLong()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));

    const QString flow = browser.get("/fund/flow").html();
    EXPECT_TRUE(flow.contains(QStringLiteral("<table id=\"flowtable\">")));
    const qsizetype withdrawal = flow.indexOf(QStringLiteral("<tr><td>%1</td><td>出金</td><td>-30.50</td><td>0.00</td><td>50069.50</td></tr>").arg(withdrawalTime));
    const qsizetype deposit = flow.indexOf(QStringLiteral("<td>入金</td><td>100.00</td><td>0.00</td><td>50100.00</td></tr>"));
    const qsizetype seededBonus = flow.indexOf(QStringLiteral("<td>活动赠送</td><td>0.00</td><td>500.00</td><td>50000.00</td></tr>"));
    EXPECT_GE(withdrawal, 0) << qPrintable(flow);
    // Newest first: the withdrawal comes before the deposit, and the deposit before the seeded
    // bonus.
    EXPECT_GT(deposit, withdrawal);
    EXPECT_GT(seededBonus, deposit);
    EXPECT_TRUE(flow.contains(QStringLiteral("href=\"/fund\"")));

    // Sixty more rows bring the total above fifty; each data row starts with "<tr><td>", so the
    // count shows exactly fifty rows listed.
    for (int i = 0; i < 60; ++i)
        exec(QStringLiteral("INSERT INTO funds (custid, stype, befamount, amount, rjezs, lastamount, dtlog) VALUES (1001, 'AD', 0, 1, 0, 1, ?)"), {i});
    EXPECT_EQ(browser.get("/fund/flow").html().count(QStringLiteral("<tr><td>")), 50);
    // A new browser has no session, so the flow page redirects.
    EXPECT_EQ(Browser(sandbox).get("/fund/flow").status(), 303) << "not signed in";
}

TEST_F(FundWebPage, RequestsThePageDoesNotServeGetPlainRefusals)
{
    struct Case {
        QByteArray request;
        int status;
        QByteArray allow;
    };
    const QByteArray form = FormBody({{"account", demo::kRealUser}, {"password", demo::kPassword}});
    // Unknown paths, including "/fund/", give 404, while a query string on /fund is ignored. A
    // wrong method gives 405 with Allow listing that path's methods, and OPTIONS on an unknown
    // path gives 405 rather than 404. An oversized body gives 413, JSON gives 415, and the form
    // type is matched case-insensitively with parameters.
    const Case cases[] = {
        {Request("GET", "/fund/nowhere", {}), 404, {}},
        {Request("POST", "/fund/nowhere", {}, form), 404, {}},
        {Request("GET", "/fund/", {}), 404, {}},
        {Request("GET", "/fund?from=terminal", {}), 200, {}},
        {Request("GET", "/fund/signin", {}), 405, "POST"},
        {Request("POST", "/fund", {}, form), 405, "GET"},
        {Request("PUT", "/fund", {}), 405, "GET"},
        {Request("DELETE", "/fund/deposit", {}), 405, "POST"},
        {Request("OPTIONS", "/fund/nowhere", {}), 405, "GET, POST"},
        {Request("POST", "/fund/signin", {}, form + '&' + QByteArray(4096, 'x')), 413, {}},
        {Request("POST", "/fund/signin", {}, form, "application/json"), 415, {}},
        {Request("POST", "/fund/signin", {}, form, "Application/X-WWW-Form-Urlencoded; charset=UTF-8"), 303, {}},
    };
    Browser browser(sandbox);
    for (const Case &expected : cases) {
        // send opens a new connection for each case and does not keep the cookie from the
        // successful sign-in.
        const Answer answer = browser.send(expected.request);
        EXPECT_EQ(answer.status(), expected.status) << expected.request.left(60).constData();
        EXPECT_EQ(answer.header("Allow"), expected.allow) << expected.request.left(60).constData();
        // Every refusal also comes as UTF-8 HTML.
        EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8");
    }
    // "/funds" is outside the /fund prefix, so another handler answers it.
    EXPECT_TRUE(browser.send(Request("GET", "/funds", {})).message.body().startsWith("Only POST")) << "not the page's";
}

TEST_F(FundWebPage, PageAndRemoteCallsShareAKeptConnection)
{
    // Only the first request asks for keep-alive; all three are written at once on one connection.
    const QByteArray requests = Request("GET", "/fund", {}, {}, {}, true)
                                + http::postRequest(QUrl(QStringLiteral("http://127.0.0.1/bin")), QByteArray("not a message"))
                                + Request("GET", "/fund/nowhere", {});
    // The three answers are split in order out of the single stream through ReadAnswer's rest.
    const QList<Answer> answers = Exchange(sandbox.httpPort(), requests, 3);
    EXPECT_TRUE(answers[0].isSignInForm());
    EXPECT_TRUE(answers[0].message.keepAlive());
    EXPECT_EQ(answers[1].status(), 200);
    EXPECT_EQ(answers[1].header("Content-Type"), "application/octet-stream") << "the server's exception for a remote call";
    EXPECT_EQ(answers[2].status(), 404);
}

}  // namespace
