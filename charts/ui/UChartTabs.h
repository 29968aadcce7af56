#pragma once
// The chart tabs of the main window's K-line page: one tab per product and period, each a stock
// chart frame, at most ten. The manager opens tabs, switches the active tab's period, and hands
// every live tick to every tab on the GUI thread (the feed calls it on its own thread).

#include "charts/PriceAlerts.h"
#include "charts/UserCatalogue.h"
#include "charts/ui/UStockChart.h"
#include "formula/TIndicators.h"
#include "marketdata/TickDispatcher.h"

#include <QHash>
#include <QTabWidget>

#include <functional>
#include <optional>

class TQVChartTabSheet : public QWidget {
    Q_OBJECT

public:
    TQVChartTabSheet(QWidget *parent, TIPClientBase::Timing timing);

    TfrmStockChart &Frame() { return *m_frame; }
    QString Symbol;  // with the period, what identifies the tab
    int Period = 0;

private:
    TfrmStockChart *m_frame;
};

// A product as a chart needs it: its name, its symbol, its feed symbol and its decimals.
struct ChartProduct {
    QString SName;
    QString Symbol;
    QString DSymbol;
    int Digits = 0;
};

class TQVChartXMng : public QTabWidget, public TickDispatcher {
    Q_OBJECT

public:
    static constexpr int kMostTabs = 10;

    // `installDir` holds the catalogue "Chart.ind" and the template "chartind.dat".
    explicit TQVChartXMng(const QString &installDir, QWidget *parent = nullptr, TIPClientBase::Timing timing = {});
    // Every open chart is kept as the user left it.
    ~TQVChartXMng() override;

    QString HistoryHost;
    quint16 HistoryPort = 0;
    int RequestValue = 8;
    TIndicators Indicators;

    // Opens the chart of a product at a period, or shows its tab when one is open. Refused, with
    // TabLimitReached, while ten tabs are open.
    void OpenChart(const QString &sname, const QString &symbol, const QString &dsymbol, int digits, int period);
    // The tabs open at the end of the last run (kept in "chart-tabs.json" beside the charts'
    // views), reopened in their order with the same one current, each product as `product`
    // finds it by its symbol now; products no longer found are left out. True when one opened.
    bool ReopenTabs(const std::function<std::optional<ChartProduct>(const QString &symbol)> &product);
    void SetPeriod(int minutes);
    // The active tab's frame; null without tabs.
    TfrmStockChart *ActiveChart();
    TQVChartTabSheet *Sheet(int index) { return qobject_cast<TQVChartTabSheet *>(widget(index)); }
    // Feed thread: the tick goes to every tab's bars on the GUI thread.
    void DispatchTick(const TickRecord &tick) override;
    // While the price feed is cut, every chart's title and tab say so; charts opened meanwhile
    // too.
    void SetFeedCut(bool cut);
    bool FeedCut() const { return m_feedCut; }
    // The trader's orders by product name: every chart of a product draws that product's, and
    // so do charts opened later.
    void SetOrders(const QHash<QString, ProductOrders> &byProduct);
    // The server's wall clock in milliseconds, for the orders' countdowns.
    void SetOrderClock(std::function<qint64()> clock);
    // The price alerts of every product in their state at `now` (server-clock seconds): each
    // chart draws those of its feed symbol.
    void SetAlerts(const std::vector<PriceAlert> &alerts, qint64 now);

    // The indicators of a catalogue file into the user's catalogue; a name in use is replaced only
    // when `replace` agrees. Every chart and its menu show them at once. `added` counts them;
    // `writeError` tells why the user's catalogue could not be written (nothing changed then).
    ImportCheck ImportFile(const QString &path, const std::function<bool(const QString &name)> &replace, int &added,
                           QString &writeError);
    // The named indicators of the catalogue in use into a file of the catalogue's format.
    bool ExportFile(const QString &path, const QStringList &names, QString &error) const;
    const UserCatalogue &UserIndicators() const { return m_userCatalogue; }
    // The user's own version of an indicator kept (replacing one of its name), at once on every
    // chart and in the menus; false, with `error`, when it cannot be written.
    bool SaveUserIndicator(const TIndicator &indicator, QString &error);
    // The user's version of `name` removed: a shipped one of the name shows again.
    bool RestoreShippedIndicator(const QString &name, QString &error);

    // The tab caption of a product and period: "AGK,M5".
    static QString Caption(const QString &sname, int period);
    // "M5" for 5 minutes; empty for a length without a code.
    static QString PeriodCode(int minutes);

protected:
    // A change of language shows the tabs' captions anew.
    void changeEvent(QEvent *event) override;

signals:
    void TabLimitReached();
    // A new tab's chart is open (its history may still be on the way).
    void ChartOpened(TfrmStockChart *frame);
    // Every tick, on the GUI thread, once the tabs have it.
    void TickHandedOver(const TickRecord &tick);
    // A chart asked for a price alert on its product, or for the list of alerts.
    void AlertAsked(const ChartProduct &product, double price);
    void AlertsListAsked();
    // The active tab shows another chart or its chart another period; also after every period
    // asked for, changed or not.
    void ActivePeriodChanged(int minutes);

private:
    void loadCatalogue();
    void catalogueChanged();
    void importWithDialogs(QWidget *over);
    void exportWithDialogs(TGP &chart);
    void editWithDialog(TGP &chart, const QString &name);
    void saveTabs() const;
    void closeSheet(int index);
    void captionTab(int index);
    void showOrders(TfrmStockChart &frame);
    void showAlerts(TfrmStockChart &frame);
    void connectAlerts(TfrmStockChart &frame);
    void connectIndicatorTools(TfrmStockChart &frame);
    void showCloseButtons();
    QStringList templateIndicators() const;

    QString m_installDir;
    UserCatalogue m_userCatalogue;
    ChartViews m_views;
    TIPClientBase::Timing m_timing;
    bool m_feedCut = false;
    QHash<QString, ProductOrders> m_orders;
    std::function<qint64()> m_orderClock;
    std::vector<PriceAlert> m_alerts;
    qint64 m_alertsNow = 0;
};
