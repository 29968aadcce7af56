#pragma once
// TChartDataContainer: the bars of one product and one period. It asks the chart-history
// service for the bars of the past, keeps them sorted by time, folds each live tick of its
// product into the newest bar or opens a bar, and tells its owner after each change.
//
// Lives on the GUI thread, as do the ticks given to it: a reply and a tick never meet.

#include "marketdata/TickRecord.h"
#include "marketdata/UIPClientBase.h"
#include "wire/ChartHistoryWire.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TChartDataContainer : public QObject {
    Q_OBJECT

public:
    static constexpr int kConnectAttempts = 4;

    using HistoryLoadedHandler = std::function<void(TChartDataContainer *sender)>;
    // `added` older bars now stand before the ones held until then.
    using OlderBarsHandler = std::function<void(TChartDataContainer *sender, int added)>;
    // isNew: `tick` opened `bar`; otherwise it changed the last bar, `bar`.
    using BarChangedHandler =
        std::function<void(TChartDataContainer *sender, const TickRecord &tick, bool isNew, const TChartData &bar)>;

    explicit TChartDataContainer(QObject *owner = nullptr, TIPClientBase::Timing timing = {});

    QString HistoryHost;
    quint16 HistoryPort = 0;
    HistoryLoadedHandler OnHistoryLoaded;
    HistoryLoadedHandler OnHistoryFailed;
    OlderBarsHandler OnOlderBarsLoaded;
    BarChangedHandler OnBarChanged;

    void SetRequest(const TChartRequest &request) { m_request = request; }
    const TChartRequest &Request() const { return m_request; }
    const TIPClientBase &HistoryClient() const { return m_historyClient; }

    // Sends the request, connecting first when needed (in the background, at most
    // kConnectAttempts times); the bars arrive later, announced by OnHistoryLoaded. Without a
    // connection nothing is sent, and OnHistoryFailed tells so. A link that drops before the
    // bars (or an older page) came is connected again, and the request sent again on it.
    void RequestHistory();
    // Asks for the bars before the oldest one held, announced by OnOlderBarsLoaded. Nothing is
    // asked before the history arrived, while a page is awaited, or once the service had none
    // older (a service that does not page answers its newest bars, which count as none older).
    void RequestOlderHistory();
    bool OlderHistoryPending() const { return m_pageBefore != 0; }
    bool HistoryExhausted() const { return m_exhausted; }
    // A live tick: ignored unless its symbol is the request's (ignoring case) and history has
    // arrived.
    void AddTick(const TickRecord &tick);

    const QList<TChartData> &Bars() const { return m_bars; }
    void ClearBars() { m_bars.clear(); }
    void SortBars();
    qsizetype Count() const { return m_bars.size(); }
    // Nullptr when there is no such bar.
    const TChartData *Bar(qsizetype index) const;
    const TChartData *LastBar() const { return Bar(m_bars.size() - 1); }

    // The period rules for the request's period.
    bool SamePeriod(qint64 barTime, qint64 tickTime) const;
    qint64 PeriodStart(qint64 time) const;

    // History older than five years of this clock (the local wall clock) is dropped.
    void setLocalClock(std::function<QDateTime()> clock) { m_localClock = std::move(clock); }

private:
    void receiveReply(QByteArrayView message);
    void connected();
    void connectFailed();
    void receivePage(QList<TChartData> bars);
    qint64 historyCutOff() const;
    void foldIntoLastBar(const TickRecord &tick);
    void openBar(const TickRecord &tick);

    QList<TChartData> m_bars;
    TChartRequest m_request;
    std::function<QDateTime()> m_localClock;
    quint32 m_pageBefore = 0;  // the oldest bar's start while a page is awaited
    bool m_historyAwaited = false;  // from RequestHistory until its bars or its failure
    int m_connectAttemptsLeft = 0;
    bool m_exhausted = false;
    // Last, so that it goes first: no reply reaches a half-destroyed container.
    TIPClientBase m_historyClient;
};
