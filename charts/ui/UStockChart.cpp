#include "charts/ui/UStockChart.h"

#include "charts/KLineBars.h"
#include "charts/ui/ChartDrawings.h"

#include <QVBoxLayout>

namespace {

constexpr quint32 kActiveBorderGrey = 0xB4B4B4;

}  // namespace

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
    m_chart->EndUpdate();
    m_data.OnHistoryLoaded = [this](TChartDataContainer *) { historyLoaded(); };
    m_data.OnBarChanged = [this](TChartDataContainer *, const TickRecord &, bool isNew, const TChartData &bar) {
        barChanged(isNew, bar);
    };
}

void TfrmStockChart::LoadChart(const QString &sname, const QString &symbol, int period, int digits,
                               const QString &dsymbol)
{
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
    if (minutes == m_period)
        return;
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
    view.CandleStyle = chart.KStyle() == TKStyple::ksAmericia ? 1 : 0;
    view.BarWidth = chart.Scale();
    for (const std::shared_ptr<const PaneDrawing> &drawing : chart.DataEngine().Drawings)
        if (const auto *stored = dynamic_cast<const StoredDrawing *>(drawing.get()))
            view.Drawings.push_back(stored->Line());
    const QString key = ChartViews::KeyOf(m_dsymbol, m_period);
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
    chart.ShownIndicators = view->Indicators;
    chart.SetKStyle(view->CandleStyle == 1 ? TKStyple::ksAmericia : TKStyple::ksBar);
    if (view->BarWidth > 1)
        chart.SetScale(view->BarWidth);
    for (const XXLine &line : view->Drawings)
        chart.DataEngine().Drawings.push_back(std::make_shared<StoredDrawing>(line));
}

void TfrmStockChart::historyLoaded()
{
    TGP &chart = *m_chart;
    chart.BeginUpdate();
    chart.ClearChart();
    chart.DeleteDrawings();
    chart.SetZhouQi(PeriodKindOf(m_period));
    chart.Digits = m_digits;
    const QList<TChartData> &bars = m_data.Bars();
    const KLineColumns columns = KLineColumns::Of(bars.mid(std::max<qsizetype>(0, bars.size() - kMostLoadedBars)));
    for (std::size_t c = 0; c < columns.Values.size(); ++c)
        chart.SetSeries(QString::fromLatin1(KLineColumns::kNames[c]), columns.Values[c].data(), columns.Count(),
                        c + 1 == columns.Values.size());
    chart.StkName = m_sname;
    chart.StkLabel = m_symbol;
    m_loaded = true;
    restoreView();
    chart.RebuildPanes();
    chart.EndUpdate();
    emit ChartLoaded();
}

// A tick opened a bar (every input series grows by one) or changed the last one.
void TfrmStockChart::barChanged(bool isNew, const TChartData &bar)
{
    const KLineColumns row = KLineColumns::Of({bar});
    TGP &chart = *m_chart;
    if (isNew) {
        for (std::size_t c = 0; c + 1 < row.Values.size(); ++c)
            chart.PushBarValue(QString::fromLatin1(KLineColumns::kNames[c]), true, row.Values[c][0], false);
        chart.PushBarValue(QStringLiteral("close"), true, bar.Close, true);
        return;
    }
    chart.PushBarValue(QStringLiteral("high"), false, bar.High, false);
    chart.PushBarValue(QStringLiteral("low"), false, bar.Low, false);
    chart.PushBarValue(QStringLiteral("close"), false, bar.Close, true);
}
