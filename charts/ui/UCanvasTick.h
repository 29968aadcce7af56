#pragma once
// The live line drawer: a thread that, about once a second, reads its product's tick list from the
// tick store, works out the line of the current time window, paints it on a picture of its own and
// hands the picture to its window (TfrmCanvas) with a queued call. A pass with nothing to draw is
// followed by a short pause. At minute 59, second 59 of the server clock it cuts its tick list
// down to the newest tick, which the store's own pruner leaves to it.
//
// The main window creates the drawer for one product and period once the product's history is in
// the tick store, sets the product, starts it, and on a change of product or period destroys it and
// creates another. Both the window and the tick store must outlive the drawer.

#include "charts/ChartOrders.h"
#include "charts/LiveLine.h"
#include "charts/ui/LiveLinePainter.h"

#include <QImage>
#include <QMutex>
#include <QObject>

#include <chrono>
#include <functional>
#include <stop_token>
#include <thread>

class QSize;
class TfrmCanvas;
class ThashSL;
class TickStore;

class TCanvasTick : public QObject {
    Q_OBJECT

public:
    // Server-clock seconds now.
    using ServerSeconds = std::function<qint64()>;

    // Not started. The default clock is the session's server clock.
    TCanvasTick(TickStore &store, const QColor &backColor, const QColor &fontColor, TfrmCanvas *window,
                ServerSeconds clock = {});
    // Stops the thread; the product's list is then free for the hourly pruner again.
    ~TCanvasTick() override;
    TCanvasTick(const TCanvasTick &) = delete;
    TCanvasTick &operator=(const TCanvasTick &) = delete;

    // Before Start: `period` in minutes, `productIndex` into the tick lists.
    void SetProduct(int period, int productIndex);
    void Start();
    // The trader's open orders of the product, drawn from the next pass on (any thread).
    void SetOrders(std::vector<ChartOrder> open);
    // The price alerts of the product, drawn from the next pass on (any thread).
    void SetAlerts(std::vector<PriceAlert> alerts);
    // Returns once the thread has ended; a pause is cut short.
    void Stop();

signals:
    void PictureReady(const QImage &picture);

private:
    void Execute(const std::stop_token &stop);
    // One pass; the pause before the next.
    std::chrono::milliseconds pass();
    std::chrono::milliseconds passLogged();
    void keepNewestTick();
    void checkStartx(qint64 windowStart);
    bool draw(const QStringList &entries);
    void layout(const QSize &size);
    void clearBitmap();

    TickStore &m_store;
    const LiveLineColors m_colors;
    const ServerSeconds m_clock;
    const std::function<qint64()> m_countdownClock;  // milliseconds, for the orders' countdowns
    ThashSL *m_list = nullptr;
    int m_productIndex = -1;
    // The thread's own once it runs.
    LiveLine m_line;

    // Serialises the resize's layout (GUI thread) with the drawing (the drawer's thread).
    QMutex m_bitmapLock;
    LiveLineLayout m_layout;
    QImage m_bitmap;
    std::vector<ChartOrder> m_orders;
    std::vector<PriceAlert> m_alerts;

    std::jthread m_thread;
};
