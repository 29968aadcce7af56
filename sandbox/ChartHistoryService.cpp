#include "sandbox/ChartHistoryService.h"

#include "sandbox/SandboxClock.h"
#include "sandbox/SandboxDatabase.h"
#include "sandbox/SandboxMarket.h"
#include "wire/ChartPeriods.h"

#include <QTcpSocket>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr qint64 kMinute = 60;
constexpr qint64 kMinutesPerDay = 1440;
// All the rows of one insert travel as one JSON array of [time, open, low, high, close]: one
// statement, however many rows. Prices are whole points of the product's last decimal, so that
// they read back exactly as the walk made them.
const QString kInsertBars = QStringLiteral(
    "INSERT OR REPLACE INTO bars1m (symbol, time, open, low, high, close)"
    " SELECT ?, json_extract(value, '$[0]'), json_extract(value, '$[1]'), json_extract(value, '$[2]'),"
    " json_extract(value, '$[3]'), json_extract(value, '$[4]') FROM json_each(?)");

// Points per unit of price; the walk rounds its prices by the same.
double priceScale(const SandboxProduct &product)
{
    return std::pow(10.0, product.digits);
}

qint64 minuteOf(qint64 second)
{
    return chartperiod::PeriodStart(1, second);
}

// The bar of the minute that starts at `minute`, from its prices up to `now`.
TChartData minuteBar(const SandboxMarket &market, const SandboxProduct &product, qint64 minute, qint64 now)
{
    TChartData bar;
    bar.Time = quint32(minute);
    const qint64 last = std::min(minute + kMinute - 1, now);
    for (qint64 second = minute; second <= last; second += ChartHistoryService::kSampleSeconds) {
        const double price = market.priceAt(product, second);
        if (second == minute)
            bar.Open = bar.Low = bar.High = price;
        bar.Low = std::min(bar.Low, price);
        bar.High = std::max(bar.High, price);
        bar.Close = price;
    }
    return bar;
}

// The bars of `period` made of 1-minute bars in time order.
QList<TChartData> aggregate(const QList<TChartData> &minutes, quint32 period)
{
    QList<TChartData> bars;
    for (const TChartData &minute : minutes) {
        const auto start = quint32(chartperiod::PeriodStart(period, minute.Time));
        if (bars.isEmpty() || bars.last().Time != start) {
            bars.append(minute);
            bars.last().Time = start;
            continue;
        }
        TChartData &bar = bars.last();
        bar.Low = std::min(bar.Low, minute.Low);
        bar.High = std::max(bar.High, minute.High);
        bar.Close = minute.Close;
    }
    return bars;
}

std::optional<SandboxProduct> productOf(const SandboxMarket &market, const QString &feedSymbol)
{
    for (const SandboxProduct &product : market.products())
        if (product.feedSymbol.compare(feedSymbol, Qt::CaseInsensitive) == 0)
            return product;
    return std::nullopt;
}

}  // namespace

ChartHistoryService::ChartHistoryService(SandboxDatabase &database, const SandboxClock &clock,
                                         const SandboxMarket &market, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_clock(clock)
    , m_market(market)
    , m_server(kMaxConnections, [this](QTcpSocket &socket) { accept(socket); })
{
    m_database.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS bars1m (symbol INTEGER NOT NULL, time INTEGER NOT NULL,"
                                   " open INTEGER, low INTEGER, high INTEGER, close INTEGER,"
                                   " PRIMARY KEY (symbol, time)) WITHOUT ROWID"));
}

void ChartHistoryService::accept(QTcpSocket &socket)
{
    auto reader = std::make_shared<framedlink::FrameReader>(true);
    connect(&socket, &QTcpSocket::readyRead, this, [this, &socket, reader] { serve(socket, *reader); });
}

void ChartHistoryService::serve(QTcpSocket &socket, framedlink::FrameReader &reader)
{
    try {
        reader.append(socket.readAll());
        while (const std::optional<QByteArray> message = reader.takeMessage()) {
            const std::optional<TChartRequest> request = charthistory::readRequest(*message);
            if (!request) {
                socket.abort();
                return;
            }
            socket.write(framedlink::frame(answer(*request), true));
        }
    } catch (const std::exception &) {
        socket.abort();  // a frame beyond the link's size, or the database failed
    }
}

QByteArray ChartHistoryService::answer(const TChartRequest &request)
{
    const std::optional<SandboxProduct> product = productOf(m_market, request.symbol());
    if (!product)
        return charthistory::replyMessage(request, {});
    return charthistory::replyMessage(request, barsOf(*product, request.period(), m_clock.nowSeconds(), request.before()));
}

// The newest bars, or with `before` the bars that start before it.
QList<TChartData> ChartHistoryService::barsOf(const SandboxProduct &product, quint32 period, qint64 now, qint64 before)
{
    storeMinuteBars(product, now);
    const qint64 end = before > 0 ? std::min(before, now) : now;
    // One period more than a reply holds, so that its first bar is whole when there are enough.
    const qint64 span = (charthistory::kMaxBarsPerReply + 1) * qint64(std::max<quint32>(period, 1)) * kMinute;
    QList<TChartData> minutes = minuteBarsSince(product, end - span, end);
    if (before <= 0)
        minutes.append(minuteBar(m_market, product, minuteOf(now), now));
    const QList<TChartData> bars = aggregate(minutes, period);
    return bars.mid(std::max<qsizetype>(0, bars.size() - charthistory::kMaxBarsPerReply));
}

// The stored bars from `from` to the last whole minute before `now`.
QList<TChartData> ChartHistoryService::minuteBarsSince(const SandboxProduct &product, qint64 from, qint64 now)
{
    const QList<QVariantList> rows = m_database.rows(
        QStringLiteral("SELECT time, open, low, high, close FROM bars1m WHERE symbol = ? AND time >= ? AND time < ? ORDER BY time"),
        {product.symbol, from, minuteOf(now)});
    const double scale = priceScale(product);
    QList<TChartData> bars;
    bars.reserve(rows.size());
    for (const QVariantList &row : rows) {
        TChartData bar;
        bar.Time = row[0].toUInt();
        bar.Open = row[1].toDouble() / scale;
        bar.Low = row[2].toDouble() / scale;
        bar.High = row[3].toDouble() / scale;
        bar.Close = row[4].toDouble() / scale;
        bars.append(bar);
    }
    return bars;
}

// Stores the bars of the whole minutes before `now` that are missing, going back at most
// kStoredDays. Bars after `now`, from before the clock was set back, do not count.
void ChartHistoryService::storeMinuteBars(const SandboxProduct &product, qint64 now)
{
    const qint64 current = minuteOf(now);
    qint64 from = current - kStoredDays * kMinutesPerDay * kMinute;
    const std::optional<QVariant> latest = m_database.value(
        QStringLiteral("SELECT MAX(time) FROM bars1m WHERE symbol = ? AND time < ?"), {product.symbol, current});
    if (latest && !latest->isNull())
        from = std::max(from, latest->toLongLong() + kMinute);
    QList<TChartData> bars;
    for (qint64 minute = from; minute < current; minute += kMinute)
        bars.append(minuteBar(m_market, product, minute, now));
    insertMinuteBars(product, bars);
}

void ChartHistoryService::insertMinuteBars(const SandboxProduct &product, const QList<TChartData> &bars)
{
    if (bars.isEmpty())
        return;
    const double scale = priceScale(product);
    QByteArray rows;
    rows.reserve(bars.size() * 64);
    for (const TChartData &bar : bars) {
        rows.append(rows.isEmpty() ? "[[" : ",[").append(QByteArray::number(bar.Time));
        for (const double price : {bar.Open, bar.Low, bar.High, bar.Close})
            rows.append(',').append(QByteArray::number(std::llround(price * scale)));
        rows.append(']');
    }
    rows.append(']');
    m_database.exec(kInsertBars, {product.symbol, QString::fromLatin1(rows)});
}
