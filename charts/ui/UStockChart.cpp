/*
 * Implements the stock chart frame: the constructor sets the chart control's defaults and routes
 * the data container's callbacks for history, older pages and ticks to the private handlers.
 * LoadChart records the product and period and asks for history; historyLoaded fills the chart
 * with the newest bars and then restores the view kept for that product and period. Scrolling to
 * the oldest bar fetches another page, which olderBarsLoaded puts in front of the shown bars.
 * SaveView and restoreView store drawing anchors as bar start times rather than bar indices, so
 * drawings stay on their bars after the loaded range changes.
 */
#include "charts/ui/UStockChart.h"

#include "charts/KLineBars.h"
#include "charts/ui/ChartDrawings.h"

#include <QDateTime>
#include <QVBoxLayout>

namespace {

// Used as the chart's line colour.
constexpr quint32 kActiveBorderGrey = 0xB4B4B4;

}  // namespace

// The index of the first entry in kPeriodKinds with these minutes is the kind; a length not in the
// table, such as 7, gives wsMin30.
TWeekStyle PeriodKindOf(int minutes)
{
    for (std::size_t kind = 0; kind < kPeriodKinds.size(); ++kind)
        if (kPeriodKinds[kind].minutes == minutes)
            return TWeekStyle(kind);
    return TWeekStyle::wsMin30;
}

TfrmStockChart::TfrmStockChart(QWidget *parent, TIPClientBase::Timing timing)
    : QWidget(parent)
    , m_chart(new TGP(this))
    , m_data(this, timing)
{
    setObjectName(QStringLiteral("frmStockChart"));
    m_chart->setObjectName(QStringLiteral("Chart"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_chart);
    m_chart->BeginUpdate();
    m_chart->SetScale(6);
    m_chart->SetTechWindows(1);
    m_chart->StkName = m_chart->StkLabel = QStringLiteral("AGK");
    m_chart->ShowBar3d = false;
    m_chart->ShowHighLow = false;
    m_chart->LineColor = kActiveBorderGrey;
    m_chart->FillColor = 0xFF0000;
    // Taken from a default ChartView, so a chart without a kept view starts as restoreView would
    // leave it.
    m_chart->SetDataWindowShown(ChartView{}.DataWindow);
    m_chart->EndUpdate();
    // The callbacks capture this; m_data is a member, so it cannot outlive the frame.
    m_data.OnHistoryLoaded = [this](TChartDataContainer *) { historyLoaded(); };
    m_data.OnOlderBarsLoaded = [this](TChartDataContainer *, int added) { olderBarsLoaded(added); };
    connect(m_chart, &TGP::OldestBarReached, this, &TfrmStockChart::fetchOlderBars);
    m_data.OnBarChanged = [this](TChartDataContainer *, const TickRecord &, bool isNew, const TChartData &bar) {
        barChanged(isNew, bar);
    };
}

void TfrmStockChart::LoadChart(const QString &sname, const QString &symbol, int period, int digits,
                               const QString &dsymbol)
{
    // Until the new history arrives, SaveView writes nothing and no older pages are fetched, so
    // the previous chart's state is never kept under the new key.
    m_loaded = false;
    m_sname = sname;
    m_symbol = symbol;
    m_period = period;
    m_digits = digits;
    m_dsymbol = dsymbol;
    TChartRequest request;
    request.setSymbol(dsymbol);
    request.setPeriod(quint32(period));
    request.setDigits(quint32(digits));
    request.setRequestValue(quint32(RequestValue));
    m_data.SetRequest(request);
    m_data.RequestHistory();
}

void TfrmStockChart::ChangePeriod(int minutes)
{
    // The same period reloads nothing.
    if (minutes == m_period)
        return;
    // Saved before LoadChart changes m_period, which is part of the view's key.
    SaveView();
    LoadChart(m_sname, m_symbol, minutes, m_digits, m_dsymbol);
}

void TfrmStockChart::KeepViewsIn(ChartViews *views, const QString &path)
{
    m_views = views;
    m_viewsPath = path;
}

void TfrmStockChart::SaveView()
{
    if (!m_views || !m_loaded)
        return;
    TGP &chart = *m_chart;
    ChartView view;
    view.Indicators = chart.ShownIndicators;
    // 1 for the American style and 0 for any other; restoreView maps 1 back to ksAmericia and
    // everything else to ksBar.
    view.CandleStyle = chart.KStyle() == TKStyple::ksAmericia ? 1 : 0;
    view.BarWidth = chart.Scale();
    view.DataWindow = chart.DataWindowShown();
    view.SettledOrders = chart.SettledOrdersShown();
    view.Parameters = chart.IndicatorParameters();
    // Only stored drawings are kept, each with its three anchor bars turned into times.
    for (const std::shared_ptr<const PaneDrawing> &drawing : chart.DataEngine().Drawings) {
        if (const auto *stored = dynamic_cast<const StoredDrawing *>(drawing.get())) {
            const XXLine &line = stored->Line();
            view.Drawings.push_back({line, {timeOfBar(line.Bar1), timeOfBar(line.Bar2), timeOfBar(line.Bar3)}});
        }
    }
    const QString key = ChartViews::KeyOf(m_dsymbol, m_period);
    // An unchanged view is not written again.
    if (m_views->Find(key) == view)
        return;
    m_views->Put(key, view);
    m_views->Save(m_viewsPath);
}

// The chart as the user left it at this product and period, if ever.
void TfrmStockChart::restoreView()
{
    const std::optional<ChartView> view = m_views ? m_views->Find(ChartViews::KeyOf(m_dsymbol, m_period)) : std::nullopt;
    if (!view)
        return;
    TGP &chart = *m_chart;
    chart.SetDataWindowShown(view->DataWindow);
    chart.SetSettledOrdersShown(view->SettledOrders);
    chart.ShownIndicators = view->Indicators;
    chart.KeepIndicatorParameters(view->Parameters);
    chart.SetKStyle(view->CandleStyle == 1 ? TKStyple::ksAmericia : TKStyple::ksBar);
    // A width of 1 or less leaves the current scale in place.
    if (view->BarWidth > 1)
        chart.SetScale(view->BarWidth);
    for (const SavedDrawing &saved : view->Drawings) {
        XXLine line = saved.Line;
        line.Bar1 = barAtTime(saved.Times[0]);
        line.Bar2 = barAtTime(saved.Times[1]);
        line.Bar3 = barAtTime(saved.Times[2]);
        chart.DataEngine().Drawings.push_back(std::make_shared<StoredDrawing>(line));
    }
}

namespace {

// A bar's start in server-clock seconds from its "date" (YYYYMMDD) and "time" (HHMM).
qint64 secondsOf(double date, double time)
{
    // Time 930 gives 09:30; the result is read as UTC.
    const int day = int(date), clock = int(time);
    return QDateTime(QDate(day / 10000, day / 100 % 100, day % 100), QTime(clock / 100, clock % 100), Qt::UTC)
        .toSecsSinceEpoch();
}

}  // namespace

// The start of bar `bar` of the chart; bars beyond the loaded ones a period apart.
qint64 TfrmStockChart::timeOfBar(int bar)
{
    const Tbian *date = m_chart->DataEngine().FindStored(QStringLiteral("date"));
    const Tbian *time = m_chart->DataEngine().FindStored(QStringLiteral("time"));
    const int count = m_chart->BarCount();
    if (!date || !time || count == 0)
        return 0;
    // Bars outside the loaded range are extrapolated from the nearest end: with 100 bars at 5
    // minutes, bar 102 is bar 99's start plus 3 × 300 s, and bar -2 is bar 0's start minus 600 s.
    // The period counts as at least one minute.
    const int known = std::clamp(bar, 0, count - 1);
    const qint64 period = qint64(std::max(m_period, 1)) * 60;
    return secondsOf(date->Values[std::size_t(known)], time->Values[std::size_t(known)]) + (bar - known) * period;
}

// The bar starting at `time`, or the last one before it; before the first bar, a period a bar.
int TfrmStockChart::barAtTime(qint64 time)
{
    const int count = m_chart->BarCount();
    if (count == 0)
        return 0;
    const qint64 period = qint64(std::max(m_period, 1)) * 60;
    const qint64 first = timeOfBar(0);
    // Rounded up to whole periods before the first bar: 301 s early at a 300 s period gives -2,
    // and 300 s early gives -1.
    if (time < first)
        return -int((first - time + period - 1) / period);
    // Binary search for the last bar starting at or before time; middle rounds up so that low =
    // middle always moves.
    int low = 0, high = count - 1;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (timeOfBar(middle) <= time)
            low = middle;
        else
            high = middle - 1;
    }
    // Past the last bar's start, whole periods are added, rounded down.
    const qint64 last = timeOfBar(count - 1);
    return low == count - 1 && time > last ? count - 1 + int((time - last) / period) : low;
}

void TfrmStockChart::historyLoaded()
{
    TGP &chart = *m_chart;
    chart.BeginUpdate();
    // Clearing the chart and its drawings first keeps restoreView from adding drawings a second
    // time.
    chart.ClearChart();
    chart.DeleteDrawings();
    chart.SetZhouQi(PeriodKindOf(m_period));
    chart.Digits = m_digits;
    const QList<TChartData> &bars = m_data.Bars();
    // Only the newest kMostLoadedBars: of 2000 bars, mid(499) keeps the last 1501.
    loadColumns(bars.mid(std::max<qsizetype>(0, bars.size() - kMostLoadedBars)), true);
    chart.StkName = m_sname;
    chart.StkLabel = m_symbol;
    m_loaded = true;
    // Must follow loadColumns, because barAtTime places the drawings by the loaded bars.
    restoreView();
    chart.RebuildPanes();
    chart.EndUpdate();
    emit ChartLoaded();
}

// The bars before the oldest shown, while the chart has room for another page.
void TfrmStockChart::fetchOlderBars()
{
    // Asks only when a full further page would still fit within Tbian::kMaxBars.
    if (m_loaded && m_chart->BarCount() + charthistory::kMaxBarsPerReply <= Tbian::kMaxBars)
        m_data.RequestOlderHistory();
}

// The chart takes the older bars in front of its own; what the user looked at stays in view.
void TfrmStockChart::olderBarsLoaded(int added)
{
    TGP &chart = *m_chart;
    const QList<TChartData> &bars = m_data.Bars();
    const int shown = chart.BarCount();
    // Capped by the bars held: with 1501 shown, 500 added and 3000 held, count is 2001 and 500
    // bars are prepended.
    const int count = int(std::min<qsizetype>(bars.size(), shown + added));
    if (count <= shown)
        return;
    chart.BeginUpdate();
    chart.DataEngine().ClearData();  // the series are loaded anew, the older bars first
    loadColumns(bars.mid(bars.size() - count), false);
    chart.BarsPrepended(count - shown);
    chart.RebuildPanes();  // the formulas run over the longer series
    chart.EndUpdate();
}

// The bars as the chart's input series; with `recalc` the last one runs the panes' formulas.
void TfrmStockChart::loadColumns(const QList<TChartData> &bars, bool recalc)
{
    // Only the last series asks for a recalculation, so the formulas run once, after every column
    // is set.
    const KLineColumns columns = KLineColumns::Of(bars);
    for (std::size_t c = 0; c < columns.Values.size(); ++c)
        m_chart->SetSeries(QString::fromLatin1(KLineColumns::kNames[c]), columns.Values[c].data(), columns.Count(),
                           recalc && c + 1 == columns.Values.size());
}

// A tick opened a bar (every input series grows by one) or changed the last one.
void TfrmStockChart::barChanged(bool isNew, const TChartData &bar)
{
    const KLineColumns row = KLineColumns::Of({bar});
    TGP &chart = *m_chart;
    if (isNew) {
        // Every column but the last grows without a recalculation; the close, pushed last, runs
        // the formulas once.
        for (std::size_t c = 0; c + 1 < row.Values.size(); ++c)
            chart.PushBarValue(QString::fromLatin1(KLineColumns::kNames[c]), true, row.Values[c][0], false);
        chart.PushBarValue(QStringLiteral("close"), true, bar.Close, true);
        return;
    }
    // A tick inside the current bar changes only its high, low and close.
    chart.PushBarValue(QStringLiteral("high"), false, bar.High, false);
    chart.PushBarValue(QStringLiteral("low"), false, bar.Low, false);
    chart.PushBarValue(QStringLiteral("close"), false, bar.Close, true);
}
