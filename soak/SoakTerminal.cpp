/*
 * Drives a headless terminal from timers on its own thread: logging in on a worker thread, then
 * placing random orders recorded in an OrderLedger and asking for random chart histories with a
 * deadline. A precise 5 ms timer measures how late its beats arrive, and ticks are counted with
 * the longest gap between two. End stops the timers and joins the login thread before ending calls
 * and workers.
 */
#include "soak/SoakTerminal.h"

#include "charts/UChartData.h"
#include "serverlink/USession.h"
#include "shell/Installation.h"

#include <QPointer>

#include <time.h>

namespace {

constexpr std::chrono::milliseconds kStallBeat(5);
const quint32 kChartPeriods[] = {1, 5, 15, 30, 60};

qint64 threadRunMicroseconds()
{
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    // This is the processor time the calling thread has used, in microseconds, which differs from
    // wall time whenever the thread waits.
    return qint64(spent.tv_sec) * 1000000 + spent.tv_nsec / 1000;
}

}  // namespace

void TickCounter::DispatchTick(const TickRecord &)
{
    // The clock starts at the first tick; that tick only sets m_lastMs, since no gap exists yet.
    if (!m_clock.isValid())
        m_clock.start();
    const qint64 now = m_clock.elapsed();
    // exchange reads the previous tick's time and stores the new one in a single step.
    const qint64 last = m_lastMs.exchange(now);
    if (last >= 0 && now - last > m_longestGapMs)
        m_longestGapMs = now - last;
    ++m_count;
}

qint64 TickCounter::MsSinceLastTick() const
{
    const qint64 last = m_lastMs;
    // The result is -1 before any tick has come.
    return last < 0 ? -1 : m_clock.elapsed() - last;
}

SoakTerminal::SoakTerminal(const QString &folder, quint32 seed)
    : m_desk(m_dm, DeskSettings(), folder)
    , m_random(seed)
{
    m_orderBeat.setObjectName(QStringLiteral("order beat"));
    m_historyBeat.setObjectName(QStringLiteral("history beat"));
    m_stallMeter.setObjectName(QStringLiteral("stall meter"));
    connect(&m_orderBeat, &QTimer::timeout, this, &SoakTerminal::placeOrder);
    connect(&m_historyBeat, &QTimer::timeout, this, &SoakTerminal::requestHistory);
    m_stallMeter.setTimerType(Qt::PreciseTimer);
    m_stallMeter.setInterval(kStallBeat);
    connect(&m_stallMeter, &QTimer::timeout, this, &SoakTerminal::measureStall);
}

SoakTerminal::~SoakTerminal()
{
    End();
}

void SoakTerminal::LogIn(const QString &user, const QString &password, std::function<void(bool, const QString &)> done)
{
    // LoginUserID is set before the thread starts, so it is in place during the login itself.
    LoginUserID = user;
    m_login = std::jthread([this, user, password, done = std::move(done)] {
        // The account is loaded on the login thread as well, so the event loop never waits on the
        // server.
        const TDM::LoginOutcome outcome = m_dm.login(user, password, false, [](const QString &) {});
        const QByteArray account = outcome.ok ? m_dm.LoadAccount() : QByteArray();
        // invokeMethod with this as context runs the lambda on this object's thread, where the
        // session, the feed and `done` belong.
        QMetaObject::invokeMethod(this, [this, outcome, account, done] {
            if (outcome.ok) {
                SessionAlive = 1;
                startSession(account);
            }
            done(outcome.ok, outcome.message);
        });
    });
}

void SoakTerminal::startSession(const QByteArray &account)
{
    m_desk.StartSession(account);
    m_desk.StartFeed(SysInfo, &m_ticks);
    ClientDataSet &periods = m_dm.CDSFreamDate;
    // Only periods with state 1 are kept, and their FRAMEDATA values in minutes become the choices
    // for orders.
    for (periods.First(); !periods.Eof(); periods.Next())
        if (periods.FieldByName(QStringLiteral("state")).AsInteger() == 1)
            m_periods << periods.FieldByName(QStringLiteral("FRAMEDATA")).AsInteger();
}

void SoakTerminal::StartOrders(std::chrono::milliseconds every)
{
    m_orderBeat.start(every);
}

void SoakTerminal::StopOrders()
{
    m_orderBeat.stop();
}

void SoakTerminal::placeOrder()
{
    const ProductTable *products = m_desk.getTable();
    // The beat does nothing until products and order periods are known.
    if (!products || products->aProducts().isEmpty() || m_periods.isEmpty())
        return;
    NewOrder order;
    order.product = products->aProducts().at(m_random.bounded(int(products->aProducts().size()))).symbol;
    order.minutes = m_periods.at(m_random.bounded(int(m_periods.size())));
    order.direction = int(m_random.bounded(2));
    // The ledger's next amount is unique, which is what lets Reconcile match stored orders back to
    // this one.
    order.amount = m_orders.NextAmount();
    const int placed = m_orders.Place(order.amount);
    // The callback carries the ledger index, so the answer lands on the right order whenever it
    // comes.
    m_desk.submit(order, [this, placed](const OrderAnswer &answer) { m_orders.Answer(placed, answer.accepted, answer.message, answer.known); });
}

void SoakTerminal::StartHistoryRequests(std::chrono::milliseconds every, quint16 historyPort)
{
    m_historyPort = historyPort;
    m_historyBeat.start(every);
}

void SoakTerminal::StopHistoryRequests()
{
    m_historyBeat.stop();
}

// A chart of its own for every request: the service's refusal reaches a fresh connection.
void SoakTerminal::requestHistory()
{
    const ProductTable *products = m_desk.getTable();
    if (!products || products->aProducts().isEmpty())
        return;
    const TProduct &product = products->aProducts().at(m_random.bounded(int(products->aProducts().size())));
    TChartRequest request;
    request.setSymbol(product.dsymbol);
    request.setPeriod(kChartPeriods[m_random.bounded(int(std::size(kChartPeriods)))]);
    request.setDigits(quint32(product.digit));
    auto *chart = new TChartDataContainer(this);
    chart->HistoryHost = QStringLiteral("127.0.0.1");
    chart->HistoryPort = m_historyPort;
    chart->SetRequest(request);
    // Each chart is counted once: by its first answer, or as unanswered when none came in time.
    const auto answer = [](TChartDataContainer *answered, int &counter) {
        if (answered->property("answered").toBool())
            return;
        answered->setProperty("answered", true);
        ++counter;
        // The chart is deleted once it is counted, which also cancels its pending deadline timer,
        // because the timer uses the chart as its context.
        answered->deleteLater();
    };
    chart->OnHistoryLoaded = [this, answer](TChartDataContainer *answered) { answer(answered, m_history.loaded); };
    chart->OnHistoryFailed = [this, answer](TChartDataContainer *answered) { answer(answered, m_history.failed); };
    ++m_history.asked;
    chart->RequestHistory();
    // Unless an answer has come first, the deadline counts the chart as unanswered after
    // kHistoryWait.
    QTimer::singleShot(kHistoryWait, chart, [this, chart, answer] { answer(chart, m_history.unanswered); });
}

void SoakTerminal::StartStallMeter()
{
    m_stallClock.start();
    // At -1, the first beat only records its time and run time and measures nothing.
    m_lastBeatMs = -1;
    m_stallMeter.start();
}

// The beat's lateness is how long the event loop was held up.
void SoakTerminal::measureStall()
{
    const qint64 now = m_stallClock.elapsed();
    const qint64 runUs = threadRunMicroseconds();
    // For example, a previous beat at 100 ms and this one at 112 ms with a 5 ms beat means the
    // loop was held up for 7 ms.
    const qint64 stall = now - m_lastBeatMs - qint64(kStallBeat.count());
    if (m_lastBeatMs >= 0 && stall > m_longestStallMs) {
        m_longestStallMs = stall;
        // The processor time between the two beats shows how much of the hold-up this thread spent
        // running.
        m_longestStallRunMs = (runUs - m_lastBeatRunUs) / 1000;
    }
    m_lastBeatMs = now;
    m_lastBeatRunUs = runUs;
}

void SoakTerminal::End()
{
    m_orderBeat.stop();
    m_historyBeat.stop();
    m_stallMeter.stop();
    // The login thread is joined before the data module's calls end, so its login or account load
    // is not cut off midway.
    if (m_login.joinable())
        m_login.join();
    m_dm.EndCalls();
    m_desk.StopWorkers();
}
