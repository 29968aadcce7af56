#include "charts/ui/UCanvasTick.h"

#include "charts/ui/UCanvas.h"
#include "marketdata/ServerClock.h"
#include "marketdata/StoppableSleep.h"
#include "marketdata/TickStore.h"
#include "marketdata/UAcceptTick.h"
#include "shell/RunLog.h"

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kPassInterval = 1000ms;
// When there is nothing to draw yet: soon enough to catch the first ticks, without spinning.
constexpr std::chrono::milliseconds kIdlePause = 80ms;

}  // namespace

TCanvasTick::TCanvasTick(TickStore &store, const QColor &backColor, const QColor &fontColor, TfrmCanvas *window,
                         ServerSeconds clock)
    : m_store(store)
    , m_colors{backColor, fontColor}
    , m_clock(clock ? clock : ServerSeconds([] { return ServerClockSeconds(); }))
    , m_countdownClock(clock ? std::function<qint64()>([clock] { return clock() * 1000; })
                             : std::function<qint64()>([] { return ServerClockMilliseconds(); }))
{
    layout(window->size());
    connect(window, &TfrmCanvas::Resized, this, &TCanvasTick::layout);
    connect(this, &TCanvasTick::PictureReady, window, &TfrmCanvas::ShowPicture, Qt::QueuedConnection);
}

TCanvasTick::~TCanvasTick()
{
    Stop();
    if (m_list)
        m_list->dcanvas = false;
}

void TCanvasTick::SetOrders(std::vector<ChartOrder> open)
{
    QMutexLocker locker(&m_bitmapLock);
    m_orders = std::move(open);
}

void TCanvasTick::SetAlerts(std::vector<PriceAlert> alerts)
{
    QMutexLocker locker(&m_bitmapLock);
    m_alerts = std::move(alerts);
}

void TCanvasTick::SetProduct(int period, int productIndex)
{
    m_productIndex = productIndex;
    m_list = m_store.TickList(productIndex);
    m_line.SetProduct(period, m_list ? m_list->Digit : 0);
    clearBitmap();
}

void TCanvasTick::Start()
{
    if (!m_thread.joinable())
        m_thread = std::jthread([this](std::stop_token stop) { Execute(stop); });
}

void TCanvasTick::Stop()
{
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

void TCanvasTick::Execute(const std::stop_token &stop)
{
    if (m_list)
        m_list->dcanvas = true;
    bool running = true;
    while (running)
        running = SleepUnlessStopped(stop, passLogged());
}

std::chrono::milliseconds TCanvasTick::passLogged()
{
    try {
        return pass();
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral("TCanvasTick.Execute ") + ErrorText(error));
        // A pass that failed once fails again until the list changes: not more than once a second.
        return kPassInterval;
    }
}

std::chrono::milliseconds TCanvasTick::pass()
{
    if (m_store.Entries(m_productIndex).isEmpty()) {
        clearBitmap();
        return kIdlePause;
    }
    const qint64 now = m_clock();
    if (IsLiveLinePruneSecond(now)) {
        keepNewestTick();
        m_line.ResetExtremes();
        return kPassInterval;
    }
    m_line.SetWindowAt(now);
    checkStartx(m_line.window().start);
    return draw(m_store.Entries(m_productIndex)) ? kPassInterval : kIdlePause;
}

void TCanvasTick::keepNewestTick()
{
    QMutexLocker locker(&m_store.TickStoreLock);
    m_list->KeepLast();
}

// Without a tick at the window's start the line would begin at the first tick inside it; the
// newest older tick's price, entered at the start, carries the line over from the window before.
void TCanvasTick::checkStartx(qint64 windowStart)
{
    try {
        QMutexLocker locker(&m_store.TickStoreLock);
        if (const std::optional<QString> startPoint = StartPointEntry(m_list->Strings(), windowStart))
            m_list->Add(*startPoint);
    } catch (const std::exception &error) {
        WriteLog(QStringLiteral(" TCanvasTick.checkStartx:") + ErrorText(error));
    }
}

// False when the pass has nothing to show: no scale yet, or no picture while the window has no size.
bool TCanvasTick::draw(const QStringList &entries)
{
    QMutexLocker locker(&m_bitmapLock);
    const QList<QPoint> points = m_line.Plot(entries, m_layout);
    if (m_line.priceScale() == 0 || m_bitmap.isNull())
        return false;
    const LiveLineOrders orders{m_orders, m_countdownClock(), m_alerts};
    PaintLiveLine(m_bitmap, m_colors, m_line, points, m_layout, m_store.FeedAlive, orders);
    emit PictureReady(m_bitmap);
    return true;
}

void TCanvasTick::layout(const QSize &size)
{
    QMutexLocker locker(&m_bitmapLock);
    m_layout = LiveLineLayout::ForSize(size.width(), size.height());
    m_bitmap = QImage(size, QImage::Format_RGB32);
    m_bitmap.fill(m_colors.back);
}

void TCanvasTick::clearBitmap()
{
    QMutexLocker locker(&m_bitmapLock);
    m_bitmap.fill(m_colors.back);
}
