#pragma once
// The stock chart frame: one K-line chart control filling the frame and the bars of one product
// and period. It asks the chart-history service for the bars, loads them into the chart when
// they arrive, and folds every live tick of its product into the chart. GUI thread only.

#include "charts/ChartViews.h"
#include "charts/UChartData.h"
#include "charts/ui/TGP.h"

#include <QWidget>

class TIndicators;

class TfrmStockChart : public QWidget {
    Q_OBJECT

public:
    // The most bars a chart takes from one history load: the newest.
    static constexpr int kMostLoadedBars = 1501;

    explicit TfrmStockChart(QWidget *parent = nullptr, TIPClientBase::Timing timing = {});

    TGP &Chart() { return *m_chart; }
    TChartDataContainer &Data() { return m_data; }

    int RequestValue = 8;
    bool Loaded() const { return m_loaded; }
    const QString &SName() const { return m_sname; }
    const QString &Symbol() const { return m_symbol; }
    const QString &DSymbol() const { return m_dsymbol; }
    int Digits() const { return m_digits; }
    int Period() const { return m_period; }

    // Asks for the history of a product and period; the chart fills when it arrives.
    void LoadChart(const QString &sname, const QString &symbol, int period, int digits, const QString &dsymbol);
    // The same product at another period, when it differs.
    void ChangePeriod(int minutes);
    void SetIndicators(const TIndicators *catalogue) { m_chart->SetIndicators(catalogue); }
    void AddIndicator(const QString &name) { m_chart->AddIndicator(name, false); }
    void RebuildPanes() { m_chart->RebuildPanes(); }

    // Where the frame keeps what the user made of each chart; the history load restores it.
    void KeepViewsIn(ChartViews *views, const QString &path);
    // Puts this chart's indicators, style, bar width and drawings among the kept views and
    // writes them.
    void SaveView();

signals:
    // The history arrived and the chart shows it.
    void ChartLoaded();

private:
    void historyLoaded();
    void barChanged(bool isNew, const TChartData &bar);
    void restoreView();
    void loadColumns(const QList<TChartData> &bars, bool recalc);
    void fetchOlderBars();
    void olderBarsLoaded(int added);
    qint64 timeOfBar(int bar);
    int barAtTime(qint64 time);

    TGP *m_chart;
    TChartDataContainer m_data;
    bool m_loaded = false;
    QString m_sname;
    QString m_symbol;
    QString m_dsymbol;
    int m_digits = 0;
    int m_period = 0;
    ChartViews *m_views = nullptr;
    QString m_viewsPath;
};

// The period kind a chart of `minutes` shows: 30 minutes for a length without a kind.
TWeekStyle PeriodKindOf(int minutes);
