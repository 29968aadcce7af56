#pragma once
// The trader's price alerts at work. They are kept in the installation's "alerts.json" and
// checked against every tick the chart tabs hand over, of every product whether a chart shows it
// or not; each chart draws those of its product, and its menu (or a click on its price axis) makes
// a new one at a price. An alert that fires plays the terminal's chime, adds a line to the alerts
// window and, while the terminal is not the active application, asks the desktop for a
// notification. Times are the server's clock. GUI thread only.

#include "charts/PriceAlerts.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <vector>

class AlertSound;
class DesktopNotifier;
class QTimer;
class QWidget;
class TfrmAlertEdit;
class TfrmAlerts;
class TQVChartXMng;
struct ChartProduct;
struct TickRecord;

class ChartAlerts : public QObject {
    Q_OBJECT

public:
    // Server-clock seconds now.
    using Clock = std::function<qint64()>;
    static constexpr std::size_t kMostFiredLines = 500;

    // Reads the alerts of the installation in `installDir` and watches the ticks of `charts`.
    // The default clock is the session's server clock; the default notifier uses the session bus.
    ChartAlerts(const QString &installDir, TQVChartXMng &charts, QObject *parent = nullptr, Clock clock = {},
                DesktopNotifier *notifier = nullptr);
    ~ChartAlerts() override;

    const std::vector<PriceAlert> &All() const { return m_book.All(); }
    // Each change is written to the file and shown on the charts and in the window at once.
    qint64 Add(PriceAlert alert);
    bool Update(const PriceAlert &alert);
    bool Remove(qint64 id);
    // The alerts that fired since the start, oldest first.
    const std::deque<AlertFiring> &Fired() const { return m_fired; }

    // The dialog of a new alert on `product` at `price`, over `parent`; the alert is kept when
    // it is accepted.
    TfrmAlertEdit *Ask(const ChartProduct &product, double price, QWidget *parent);
    // The dialog of an alert kept; null for an id that is not.
    TfrmAlertEdit *Edit(qint64 id, QWidget *parent);
    // The alerts window, opened or brought to the front.
    TfrmAlerts &ShowWindow();

    void CheckTick(const TickRecord &tick);
    qint64 Now() const;
    AlertSound &Sound() { return *m_sound; }

signals:
    void AlertsChanged();
    void AlertFired(const AlertFiring &firing);

private:
    void publish();
    void showStates();
    void notify(const std::vector<AlertFiring> &fired);

    PriceAlerts m_book;
    QString m_path;
    TQVChartXMng &m_charts;
    Clock m_clock;
    AlertSound *m_sound;
    DesktopNotifier *m_notifier;
    QTimer *m_nextChange;  // when an alert expires or its pause ends
    qint64 m_nextChangeAt = 0;
    std::deque<AlertFiring> m_fired;
    QPointer<TfrmAlerts> m_window;
};

// "10:05:03  黄金 上穿 1850.25, 现价 1850.31": a fired line, in the language in use.
QString FiredLine(const AlertFiring &firing);
