/*
 * Builds what the market-data tests share: a product dataset from rows, one-line descriptions of
 * tick records, a dispatcher that records ticks under a mutex, and a run log sent to a temporary
 * folder and read back. It also looks up sandbox prices and logs a data module in to a sandbox
 * server with the real demo account. LoggedInSandbox hands out closures holding its data module's
 * raw pointer, so they must not outlive the fixture.
 */
#include "tests/marketdata/MarketDataFixtures.h"

#include "sandbox/SandboxSeed.h"
#include "serverlink/USession.h"
#include "shell/RunLog.h"
#include "tests/sandbox/SandboxClient.h"

#include <QDir>
#include <QFile>

ClientDataSet ProductTable(const QList<ProductRow> &rows)
{
    ClientDataSet products;
    // The product key is an integer. Digits and tick size are strings, so a row can carry text
    // that is not a number.
    products.CreateDataSet({{"symbol", FieldType::Integer, 0, {}, {}},
                            {"sname", FieldType::String, 30, {}, {}},
                            {"dsymbol", FieldType::String, 10, {}, {}},
                            {"digit", FieldType::String, 10, {}, {}},
                            {"tick", FieldType::String, 20, {}, {}}});
    for (const ProductRow &row : rows)
        products.AppendRecord({row.symbol, row.sname, row.dsymbol, row.digit, row.tick});
    return products;
}

QString Describe(const TickRecord &tick)
{
    const double price = tick.price;
    const double second = tick.secondValue;
    return QStringLiteral("%1 %2 %3 %4").arg(QString::fromUtf8(tick.symbol)).arg(tick.time).arg(price).arg(second);
}

QStringList Describe(const QList<TickRecord> &ticks)
{
    QStringList described;
    for (const TickRecord &tick : ticks)
        described.append(Describe(tick));
    return described;
}

void RecordingDispatcher::DispatchTick(const TickRecord &tick)
{
    // Every access holds `m_lock`, so ticks may be dispatched from another thread while a test
    // reads them.
    QMutexLocker locker(&m_lock);
    m_ticks.append(tick);
}

QList<TickRecord> RecordingDispatcher::ticks() const
{
    QMutexLocker locker(&m_lock);
    // Returns a copy taken under the lock, which later dispatches do not change.
    return m_ticks;
}

int RecordingDispatcher::count() const
{
    QMutexLocker locker(&m_lock);
    return int(m_ticks.size());
}

RunLogCapture::RunLogCapture()
{
    // The log folder and the debug log both live in the temporary folder, which is removed with
    // this object.
    OpenRunLog({m_folder.path(), m_folder.filePath(QStringLiteral("debug.log"))});
}

RunLogCapture::~RunLogCapture()
{
    CloseRunLog();
}

QString RunLogCapture::text() const
{
    QString lines;
    const QDir folder(m_folder.path());
    // Only files matching *_Log.txt are read, joined in name order.
    for (const QString &name : folder.entryList({QStringLiteral("*_Log.txt")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll());
    }
    return lines;
}

int RunLogCapture::count(const QString &part) const
{
    // Lines are split at CRLF; the result counts those that contain `part` anywhere.
    return int(text().split(QStringLiteral("\r\n")).filter(part).size());
}

namespace {

// The product's digits and price; digits -1 for a product the sandbox does not trade.
std::pair<int, double> sandboxQuote(RunningSandbox &sandbox, const QString &feedSymbol, qint64 second)
{
    // Digits stay -1 when no product has this feed symbol. If several match, the last one wins.
    std::pair<int, double> quote{-1, 0};
    sandbox.run([&](SandboxServer &server) {
        for (const SandboxProduct &product : server.market().products()) {
            if (product.feedSymbol == feedSymbol)
                quote = {product.digits, server.market().priceAt(product, second)};
        }
    });
    return quote;
}

}  // namespace

double SandboxPrice(RunningSandbox &sandbox, const QString &feedSymbol, qint64 second)
{
    return sandboxQuote(sandbox, feedSymbol, second).second;
}

QString SandboxPriceText(RunningSandbox &sandbox, const QString &feedSymbol, qint64 second)
{
    const auto [digits, price] = sandboxQuote(sandbox, feedSymbol, second);
    // Gives an empty text for a product the sandbox does not trade.
    return digits < 0 ? QString() : SandboxMarket::priceText(price, digits);
}

LoggedInSandbox::LoggedInSandbox(const QDateTime &clock)
    : sandbox(QString(), clock)
{
    PointSysInfoAt(sandbox, 0);
    LoginUserID = demo::kRealUser;
    // A failed login does not throw: `loggedIn` and `loginMessage` record the outcome for the test
    // to check.
    const TDM::LoginOutcome outcome = dataModule->login(demo::kRealUser, demo::kPassword, false, [](const QString &) {});
    loggedIn = outcome.ok;
    loginMessage = outcome.message;
}

TgetHisdata::HistoryFetch LoggedInSandbox::historyFetch() const
{
    // Captures the raw data-module pointer, so each call goes to this fixture's module while it
    // lives.
    return [dm = dataModule.get()](const QString &symbol, qint64 start, qint64 end) {
        return dm->getHistickData_Th(symbol, start, end);
    };
}

FeedServices LoggedInSandbox::feedServices() const
{
    // In order: the clock sync, the tick history and the broadcasts, each bound to this fixture's
    // data module.
    return {[dm = dataModule.get()] { dm->SyncServerTime(); }, historyFetch(), [dm = dataModule.get()] { dm->ShowPendingBroadcasts(); }};
}
