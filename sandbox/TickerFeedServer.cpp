/*
 * Serves the ticker feed through a connection-capped server. Each accepted socket gets an entry in
 * m_clients holding its login bytes until the two login lines arrive and are checked. A timer then
 * writes every product's tick line for the sandbox clock's current second to each logged-in
 * client. Disconnected sockets leave m_clients through their disconnected signal.
 */
#include "sandbox/TickerFeedServer.h"

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxMarket.h"

#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

const QByteArray kBanner = QByteArrayLiteral("> zord ticker feed: send the user and the password lines\r\n");
const QByteArray kRefused = QByteArrayLiteral("> login refused\r\n");
constexpr int kSpreadPoints = 2;

struct LoginLines {
    QString user;
    QString password;
};

// The first two lines (ended by CR LF, LF or CR), once both have come.
std::optional<LoginLines> loginLinesOf(QByteArray bytes)
{
    // CR LF is turned into LF first, so it is not counted as two line ends.
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    const QList<QByteArray> lines = bytes.split('\n');
    // Two complete lines leave at least three parts: "u\np\n" splits into "u", "p" and "". "u\np"
    // gives only two, so it waits.
    if (lines.size() < 3)
        return std::nullopt;
    return LoginLines{QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1])};
}

}  // namespace

TickerFeedServer::TickerFeedServer(const SandboxMarket &market, const SandboxClock &clock, const Account &account,
                                   int ticksPerSecond, QObject *parent)
    : QObject(parent)
    , m_market(market)
    , m_clock(clock)
    , m_account(account)
    , m_server(kMaxConnections, [this](QTcpSocket &socket) { accept(socket); })
{
    connect(&m_timer, &QTimer::timeout, this, &TickerFeedServer::streamTicks);
    // The rate is clamped to 1 to 1000 and becomes a millisecond interval: 4 gives 250 ms, 3 gives
    // 333 ms and 0 gives 1000 ms.
    m_timer.start(1000 / std::clamp(ticksPerSecond, 1, 1000));
}

QByteArray TickerFeedServer::tickLines(qint64 second) const
{
    QByteArray lines;
    const QByteArray time = QByteArray::number(second);
    for (const SandboxProduct &product : m_market.products()) {
        const double price = m_market.priceAt(product, second);
        // Two points of the product's last digit: with 2 digits the spread is 0.02, so 1850.12 is
        // paired with 1850.14.
        const double spread = kSpreadPoints * std::pow(10.0, -product.digits);
        lines += product.feedSymbol.toUtf8() + ' ' + time + ' ' + SandboxMarket::priceText(price, product.digits).toUtf8()
                 + ' ' + SandboxMarket::priceText(price + spread, product.digits).toUtf8() + "\r\n";
    }
    return lines;
}

void TickerFeedServer::accept(QTcpSocket &socket)
{
    QTcpSocket *const client = &socket;
    m_clients.insert(client, Client());
    connect(client, &QTcpSocket::readyRead, this, [this, client] { received(client); });
    connect(client, &QTcpSocket::disconnected, this, [this, client] { m_clients.remove(client); });
    client->write(kBanner);
}

void TickerFeedServer::received(QTcpSocket *socket)
{
    const auto client = m_clients.find(socket);
    // Bytes after a login, or from a socket no longer tracked, are read and dropped so they do not
    // pile up.
    if (client == m_clients.end() || client->loggedIn) {
        socket->readAll();
        return;
    }
    client->login += socket->readAll();
    checkLogin(socket, *client);
}

void TickerFeedServer::checkLogin(QTcpSocket *socket, Client &client)
{
    const std::optional<LoginLines> login = loginLinesOf(client.login);
    // An incomplete login keeps waiting while it is at most kMaxLoginBytes long. Beyond that, or
    // with wrong credentials, the client is refused and disconnected.
    if (!login && client.login.size() <= kMaxLoginBytes)
        return;
    if (login && login->user == m_account.user && login->password == m_account.password) {
        client.loggedIn = true;
        client.login.clear();
        ++m_logins;
        socket->write("> welcome " + login->user.toUtf8() + "\r\n");
        return;
    }
    ++m_refusals;
    socket->write(kRefused);
    socket->disconnectFromHost();
}

void TickerFeedServer::streamTicks()
{
    if (!m_streaming)
        return;
    QList<QTcpSocket *> subscribers;
    for (auto client = m_clients.cbegin(); client != m_clients.cend(); ++client) {
        if (client->loggedIn)
            subscribers.append(client.key());
    }
    if (subscribers.isEmpty())
        return;
    const QByteArray lines = tickLines(m_clock.nowSeconds());
    // Dropping a client removes it from m_clients, hence the list of its own.
    for (QTcpSocket *socket : subscribers) {
        // Dropping the client here makes it leave m_clients through its disconnected signal.
        if (socket->bytesToWrite() > kMaxBacklogBytes)
            socket->abort();
        else
            socket->write(lines);
    }
}
