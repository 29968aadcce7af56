/*
 * Ties the alert book to the charts. The constructor loads the alerts file, subscribes to the
 * chart tabs' ticks and menu requests, and shows the states. Every change made through Add,
 * Update, Remove or a firing tick goes through publish, which saves the file and then calls
 * showStates. showStates pushes the alerts to the charts, signals AlertsChanged and arms the
 * single-shot timer for the next state change. CheckTick matches a tick against the book, keeps
 * firings in a bounded history, chimes once per tick and asks the desktop for a notice only while
 * the application is inactive.
 */
#include "charts/ui/ChartAlerts.h"

#include "charts/AlertsFile.h"
#include "charts/ui/AlertOverlay.h"
#include "charts/ui/AlertSound.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/DesktopNotifier.h"
#include "charts/ui/UAlertEdit.h"
#include "charts/ui/UAlerts.h"
#include "charts/ui/UChartTabs.h"
#include "marketdata/ServerClock.h"

#include <QDir>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace {

// Example: a change 7200 s away is rechecked after 3600 s, and the wait is then worked out again
// from the clock.
constexpr qint64 kLongestWait = 3600;  // seconds; a timer runs no longer, the clock may have moved

QString priceText(double price, int digits)
{
    return QString::number(price, 'f', digits);
}

// The word follows the way the tick crossed, so an alert of either direction still reads as up or
// down.
QString crossingText(const AlertFiring &firing)
{
    return DirectionText(firing.Rising ? AlertDirection::Up : AlertDirection::Down);
}

}  // namespace

// Fills the five placeholders with the firing's wall time, the product name, the crossing word,
// the alert price and the tick price, both prices at the alert's digits.
QString FiredLine(const AlertFiring &firing)
{
    const PriceAlert &alert = firing.Alert;
    return ChartText(kTextAlertFiredLine)
        .arg(WallTimeText(firing.Time), alert.ProductName, crossingText(firing), priceText(alert.Price, alert.Digits),
             priceText(firing.TickPrice, alert.Digits));
}

ChartAlerts::ChartAlerts(const QString &installDir, TQVChartXMng &charts, QObject *parent, Clock clock,
                         DesktopNotifier *notifier)
    : QObject(parent)
    , m_path(QDir(installDir).filePath(QString::fromLatin1(kAlertsFileName)))
    , m_charts(charts)
    , m_clock(std::move(clock))
    , m_sound(new AlertSound(installDir, this))
    , m_notifier(notifier ? notifier : new DesktopNotifier(this))
    , m_nextChange(new QTimer(this))
{
    m_nextChange->setSingleShot(true);
    connect(m_nextChange, &QTimer::timeout, this, &ChartAlerts::showStates);
    connect(&charts, &TQVChartXMng::TickHandedOver, this, &ChartAlerts::CheckTick);
    connect(&charts, &TQVChartXMng::AlertAsked, this,
            [this](const ChartProduct &product, double price) { Ask(product, price, m_charts.window()); });
    connect(&charts, &TQVChartXMng::AlertsListAsked, this, [this] { ShowWindow(); });
    // The book is filled before showStates, so the charts and the timer start from the saved
    // alerts.
    m_book.Replace(LoadAlerts(m_path));
    showStates();
}

ChartAlerts::~ChartAlerts()
{
    delete m_window;
}

qint64 ChartAlerts::Now() const
{
    return m_clock ? m_clock() : ServerClockSeconds();
}

qint64 ChartAlerts::Add(PriceAlert alert)
{
    // Created is stamped here on the server clock, replacing whatever the caller set.
    alert.Created = Now();
    const qint64 id = m_book.Add(std::move(alert));
    publish();
    return id;
}

bool ChartAlerts::Update(const PriceAlert &alert)
{
    if (!m_book.Update(alert))
        return false;
    publish();
    return true;
}

bool ChartAlerts::Remove(qint64 id)
{
    if (!m_book.Remove(id))
        return false;
    publish();
    return true;
}

TfrmAlertEdit *ChartAlerts::Ask(const ChartProduct &product, double price, QWidget *parent)
{
    PriceAlert alert;
    alert.Product = product.DSymbol;
    alert.ProductName = product.SName;
    alert.Digits = product.Digits;
    // The price is rounded to the product's digits before the dialog shows it.
    alert.Price = RoundedPrice(price, product.Digits);
    auto *dialog = new TfrmAlertEdit(alert, Now(), parent);
    // The dialog frees itself when closed; open() returns at once, and the alert is added only
    // when the dialog is accepted.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { Add(dialog->Alert()); });
    dialog->open();
    return dialog;
}

TfrmAlertEdit *ChartAlerts::Edit(qint64 id, QWidget *parent)
{
    const PriceAlert *alert = m_book.Find(id);
    if (!alert)
        return nullptr;
    auto *dialog = new TfrmAlertEdit(*alert, Now(), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { Update(dialog->Alert()); });
    dialog->open();
    return dialog;
}

TfrmAlerts &ChartAlerts::ShowWindow()
{
    // Held in a QPointer, so a window deleted elsewhere reads as null and is made again on the
    // next call.
    if (!m_window)
        m_window = new TfrmAlerts(*this, m_charts.window());
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    return *m_window;
}

void ChartAlerts::CheckTick(const TickRecord &tick)
{
    // The symbol array may lack a terminator, so qstrnlen bounds the view by the array's size.
    const std::string_view symbol(tick.symbol, qstrnlen(tick.symbol, sizeof tick.symbol));
    const qint64 now = Now();
    // The server's clock may have jumped (it is read at the login) past a change the timer waits for.
    if (m_nextChangeAt > 0 && now >= m_nextChangeAt)
        showStates();
    const std::vector<AlertFiring> fired = m_book.CheckTick(symbol, tick.price, now);
    if (fired.empty())
        return;
    for (const AlertFiring &firing : fired) {
        m_fired.push_back(firing);
        // At most kMostFiredLines entries are kept: the 501st firing drops the oldest one.
        if (m_fired.size() > kMostFiredLines)
            m_fired.pop_front();
        emit AlertFired(firing);
    }
    // One chime per tick, however many alerts the tick fired.
    m_sound->Play();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        notify(fired);
    publish();
}

// One notification for what one tick fired, all of a product.
void ChartAlerts::notify(const std::vector<AlertFiring> &fired)
{
    QStringList lines;
    for (const AlertFiring &firing : fired)
        lines << ChartText(kTextAlertNoticeBody)
                     .arg(crossingText(firing), priceText(firing.Alert.Price, firing.Alert.Digits),
                          priceText(firing.TickPrice, firing.Alert.Digits));
    // fired is never empty here, because CheckTick returns early when nothing fired, so front() is
    // valid.
    m_notifier->Notify(ChartText(kTextAlertNotice).arg(fired.front().Alert.ProductName), lines.join(u'\n'));
}

void ChartAlerts::publish()
{
    SaveAlerts(m_path, m_book.All());
    showStates();
}

// The charts and the window show each alert's state now, and again when the next one changes.
void ChartAlerts::showStates()
{
    const qint64 now = Now();
    m_charts.SetAlerts(m_book.All(), now);
    emit AlertsChanged();
    const qint64 next = m_book.NextChange(now);
    // Remembered so that CheckTick can catch a clock jump past it; 0 means no change is pending
    // and the timer is stopped.
    m_nextChangeAt = next;
    if (next == 0) {
        m_nextChange->stop();
        return;
    }
    m_nextChange->start(std::chrono::seconds(std::min(next - now, kLongestWait)));
}
