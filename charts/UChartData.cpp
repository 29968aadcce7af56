#include "charts/UChartData.h"

#include "wire/ChartPeriods.h"

#include <QPointer>

#include <algorithm>

namespace {

constexpr int kHistoryYears = 5;

QDateTime localWallClock()
{
    const QDateTime local = QDateTime::currentDateTime();
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

}  // namespace

TChartDataContainer::TChartDataContainer(QObject *owner, TIPClientBase::Timing timing)
    : QObject(owner)
    , m_localClock(localWallClock)
    , m_historyClient(this, timing)
{
    m_historyClient.Compress = true;
    m_historyClient.AutoReconnect = true;
    m_historyClient.OnReceive = [this](TIPClientBase *, const QString &, quint16, QByteArrayView message) {
        receiveReply(message);
    };
}

void TChartDataContainer::RequestHistory()
{
    const QPointer<TChartDataContainer> self(this);
    for (int attempt = 0; attempt < kConnectAttempts && !m_historyClient.Connected(); ++attempt) {
        m_historyClient.RemoteHost = HistoryHost;
        m_historyClient.RemotePort = HistoryPort;
        m_historyClient.SetConnected(true);
        if (!self)
            return;  // freed by an event dispatched while connecting
    }
    if (m_historyClient.Connected())
        m_historyClient.Send(charthistory::requestMessage(m_request));
}

// The whole reply is read before the bars are touched, so a reply that is not for this chart
// or cannot be read leaves them as they were.
void TChartDataContainer::receiveReply(QByteArrayView message)
{
    std::optional<charthistory::Reply> reply = charthistory::readReply(message, historyCutOff());
    if (!reply || !reply->header.sameChart(m_request))
        return;
    m_bars = std::move(reply->bars);
    SortBars();
    if (OnHistoryLoaded)
        OnHistoryLoaded(this);
}

qint64 TChartDataContainer::historyCutOff() const
{
    return m_localClock().addYears(-kHistoryYears).toSecsSinceEpoch();
}

void TChartDataContainer::SortBars()
{
    std::ranges::stable_sort(m_bars, {}, &TChartData::Time);
}

const TChartData *TChartDataContainer::Bar(qsizetype index) const
{
    return index >= 0 && index < m_bars.size() ? &m_bars[index] : nullptr;
}

void TChartDataContainer::AddTick(const TickRecord &tick)
{
    const QString symbol = QString::fromLatin1(tick.symbol, qsizetype(qstrnlen(tick.symbol, sizeof tick.symbol)));
    if (m_bars.isEmpty() || symbol.compare(m_request.symbol(), Qt::CaseInsensitive) != 0)
        return;
    if (SamePeriod(m_bars.last().Time, tick.time))
        foldIntoLastBar(tick);
    else
        openBar(tick);
}

void TChartDataContainer::foldIntoLastBar(const TickRecord &tick)
{
    TChartData &last = m_bars.last();
    last.LastPrice = tick.price;
    last.SecondValue = tick.secondValue;
    if (!(last.High >= tick.price))
        last.High = tick.price;
    if (last.Low == 0 || last.Low > tick.price)
        last.Low = tick.price;
    last.Close = tick.price;
    if (OnBarChanged)
        OnBarChanged(this, tick, false, last);
}

void TChartDataContainer::openBar(const TickRecord &tick)
{
    TChartData bar;
    bar.LastPrice = tick.price;
    bar.SecondValue = tick.secondValue;
    bar.Time = quint32(PeriodStart(tick.time));
    bar.Open = bar.Low = bar.High = bar.Close = tick.price;
    m_bars.append(bar);
    if (OnBarChanged)
        OnBarChanged(this, tick, true, m_bars.last());
}

bool TChartDataContainer::SamePeriod(qint64 barTime, qint64 tickTime) const
{
    return chartperiod::SamePeriod(m_request.period(), barTime, tickTime);
}

qint64 TChartDataContainer::PeriodStart(qint64 time) const
{
    return chartperiod::PeriodStart(m_request.period(), time);
}
