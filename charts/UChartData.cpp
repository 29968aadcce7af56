/*
 * Holds one chart's bars and fetches them from the chart-history service over its own client.
 * RequestHistory either sends at once or connects; connected() and connectFailed() then resend or
 * retry while m_historyAwaited is set. receiveReply hands a reply either to the full load or,
 * while m_pageBefore is non-zero, to receivePage, which puts older bars in front. Live ticks then
 * extend the newest bar or open a new one, and each change is reported through OnBarChanged.
 */
#include "charts/UChartData.h"

#include "wire/ChartPeriods.h"


#include <algorithm>
#include <utility>

namespace {

constexpr int kHistoryYears = 5;

QDateTime localWallClock()
{
    // The local date and time are relabelled as UTC, so the clock's seconds count the local wall
    // clock with no zone offset.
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
    m_historyClient.OnConnected = [this] { connected(); };
    m_historyClient.OnConnectFailed = [this] { connectFailed(); };
}

void TChartDataContainer::RequestHistory()
{
    // A fresh request drops any page in flight and lets paging start over.
    m_pageBefore = 0;
    m_exhausted = false;
    m_historyAwaited = true;
    if (m_historyClient.Connected()) {
        m_historyClient.Send(charthistory::requestMessage(m_request));
        return;
    }
    // This connection is the first attempt: with 4 allowed, three more follow failures.
    m_connectAttemptsLeft = kConnectAttempts - 1;
    m_historyClient.RemoteHost = HistoryHost;
    m_historyClient.RemotePort = HistoryPort;
    m_historyClient.ConnectInBackground();
}

// Whatever was awaited goes out once the link is up, again after a drop: the latest request is
// the one wanted. A chart with its bars asks for nothing when the keep-alive connects again.
void TChartDataContainer::connected()
{
    if (m_historyAwaited)
        m_historyClient.Send(charthistory::requestMessage(m_request));
    else if (m_pageBefore != 0)
        m_historyClient.Send(charthistory::requestMessage(m_request, m_pageBefore));
}

// Only a request still awaited fails; the keep-alive goes on trying for a chart with its bars.
void TChartDataContainer::connectFailed()
{
    if (!m_historyAwaited)
        return;
    // Post-decrement: with 3 left, retries run at 3, 2 and 1; at 0 the counter goes negative and
    // the failure is reported.
    if (m_connectAttemptsLeft-- > 0) {
        m_historyClient.ConnectInBackground();
        return;
    }
    m_historyAwaited = false;
    if (OnHistoryFailed)
        OnHistoryFailed(this);
}

void TChartDataContainer::RequestOlderHistory()
{
    if (m_bars.isEmpty() || m_pageBefore != 0 || m_exhausted || !m_historyClient.Connected())
        return;
    // The oldest bar's time doubles as the pending flag, and a page reply keeps only bars before
    // it.
    m_pageBefore = m_bars.first().Time;
    m_historyClient.Send(charthistory::requestMessage(m_request, m_pageBefore));
}

// The whole reply is read before the bars are touched, so a reply that is not for this chart
// or cannot be read leaves them as they were.
void TChartDataContainer::receiveReply(QByteArrayView message)
{
    std::optional<charthistory::Reply> reply = charthistory::readReply(message, historyCutOff());
    if (!reply || !reply->header.sameChart(m_request))
        return;
    // While a page is awaited, any reply for this chart is taken as the page.
    if (m_pageBefore != 0)
        return receivePage(std::move(reply->bars));
    m_historyAwaited = false;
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
    // Stable, so bars of the same time keep the order they arrived in.
    std::ranges::stable_sort(m_bars, {}, &TChartData::Time);
}

const TChartData *TChartDataContainer::Bar(qsizetype index) const
{
    return index >= 0 && index < m_bars.size() ? &m_bars[index] : nullptr;
}

void TChartDataContainer::AddTick(const TickRecord &tick)
{
    // The symbol field need not end in a NUL, so its length is bounded by the array size.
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
    // Written as a negation so that a NaN High is replaced too.
    if (!(last.High >= tick.price))
        last.High = tick.price;
    // A Low of 0 counts as unset.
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
    // The bar starts at its period's start, not at the tick's time, and later ticks are matched
    // against that start.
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

// Only bars older than those held join them, in front; a page without any ends the paging.
void TChartDataContainer::receivePage(QList<TChartData> bars)
{
    // Taken and cleared first, so a page without older bars still ends the wait.
    const quint32 before = std::exchange(m_pageBefore, 0);
    std::sort(bars.begin(), bars.end(), [](const TChartData &a, const TChartData &b) { return a.Time < b.Time; });
    // Keeps bars strictly older than the oldest held: with before at 1000 and times 900, 950, 1000
    // and 1100, two are added.
    const auto older = std::lower_bound(bars.begin(), bars.end(), before,
                                        [](const TChartData &bar, quint32 time) { return bar.Time < time; });
    const int added = int(older - bars.begin());
    if (added == 0) {
        // The bars are left unchanged, and later RequestOlderHistory calls return at once.
        m_exhausted = true;
        return;
    }
    bars.erase(older, bars.end());
    m_bars = bars + m_bars;
    if (OnOlderBarsLoaded)
        OnOlderBarsLoaded(this, added);
}
