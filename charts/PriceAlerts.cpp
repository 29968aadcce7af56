/*
 * Keeps the trader's price alerts and checks each tick against them. Alerts live in one vector.
 * Per symbol key, a Watch holds the last price and the armed thresholds sorted by price, and each
 * threshold points at its alert's index in the vector, so any change that moves or rewrites alerts
 * ends in rebuild(). CheckTick fires what lies between the last price and the new one, then
 * records the price, and only then arms the alerts added or changed since.
 */
#include "charts/PriceAlerts.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t kKeyLength = 7;  // as much of the feed symbol as a tick carries

bool isPrice(double price)
{
    return std::isfinite(price) && price > 0;
}

bool crossesInDirection(AlertDirection direction, bool rising)
{
    return direction == AlertDirection::Either || direction == (rising ? AlertDirection::Up : AlertDirection::Down);
}

}  // namespace

std::uint64_t SymbolKey(std::string_view symbol)
{
    std::uint64_t key = 0;
    // Stops at seven characters or at a NUL, so symbols that differ only after the seventh share a
    // key; byte i lands in bits 8*i.
    for (std::size_t i = 0; i < std::min(symbol.size(), kKeyLength) && symbol[i] != '\0'; ++i) {
        const char c = symbol[i];
        const auto upper = std::uint8_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        key |= std::uint64_t(upper) << (8 * i);
    }
    return key;
}

std::uint64_t SymbolKey(const QString &symbol)
{
    const QByteArray latin = symbol.toLatin1();
    return SymbolKey(std::string_view(latin.constData(), std::size_t(latin.size())));
}

AlertState StateOf(const PriceAlert &alert, qint64 now)
{
    // A disarmed one-shot reports Fired before expiry is checked, so it still shows as fired after
    // its expiry passes.
    if (alert.Disarmed)
        return AlertState::Fired;
    if (alert.Expires > 0 && now >= alert.Expires)
        return AlertState::Expired;
    // LastFired 1000 with PauseSeconds 60 gives Paused through 1059 and Armed again at 1060.
    if (alert.Repeating && alert.LastFired > 0 && now < alert.LastFired + alert.PauseSeconds)
        return AlertState::Paused;
    return AlertState::Armed;
}

// A division of two whole numbers gives the double nearest the decimal, as parsing the feed's
// text does, so that an alert set at a price the feed writes is met exactly.
double RoundedPrice(double price, int digits)
{
    // For 1.23456 at 2 digits the scale is 100, round(123.456) is 123, and 123/100 is 1.23.
    const double scale = std::pow(10.0, std::clamp(digits, 0, 10));
    return std::round(price * scale) / scale;
}

QString WallTimeText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

qint64 PriceAlerts::Add(PriceAlert alert)
{
    alert.Id = m_nextId++;
    alert.Disarmed = false;
    // Queued as waiting rather than armed, creating the watch when the product had none; no slot
    // moves, so no rebuild is needed.
    m_watches[SymbolKey(alert.Product)].Waiting.push_back(alert.Id);
    m_alerts.push_back(std::move(alert));
    return m_alerts.back().Id;
}

bool PriceAlerts::Update(const PriceAlert &alert)
{
    const auto found = std::find_if(m_alerts.begin(), m_alerts.end(), [&](const PriceAlert &kept) { return kept.Id == alert.Id; });
    if (found == m_alerts.end())
        return false;
    *found = alert;
    found->Disarmed = false;
    // The product may have changed, so the id leaves every waiting list first; rebuild then keeps
    // it out of Armed and drops a watch left empty, together with that watch's last price.
    for (auto &[key, watch] : m_watches)
        std::erase(watch.Waiting, alert.Id);
    m_watches[SymbolKey(alert.Product)].Waiting.push_back(alert.Id);
    rebuild();
    return true;
}

bool PriceAlerts::Remove(qint64 id)
{
    // Erasing shifts the slots of all later alerts, so the thresholds are rebuilt.
    if (std::erase_if(m_alerts, [id](const PriceAlert &alert) { return alert.Id == id; }) == 0)
        return false;
    for (auto &[key, watch] : m_watches)
        std::erase(watch.Waiting, id);
    rebuild();
    return true;
}

void PriceAlerts::Replace(std::vector<PriceAlert> alerts)
{
    m_alerts = std::move(alerts);
    // Every last price is lost, so nothing fires before each product's second tick.
    m_watches.clear();
    m_nextId = 1;
    for (const PriceAlert &alert : m_alerts)
        m_nextId = std::max(m_nextId, alert.Id + 1);
    rebuild();
}

const PriceAlert *PriceAlerts::Find(qint64 id) const
{
    const auto found = std::find_if(m_alerts.begin(), m_alerts.end(), [id](const PriceAlert &alert) { return alert.Id == id; });
    return found == m_alerts.end() ? nullptr : &*found;
}

qint64 PriceAlerts::NextChange(qint64 now) const
{
    qint64 next = 0;
    // Only times strictly after now count, and 0 means none: with now at 100, an expiry at 150 and
    // a pause ending at 130 give 130.
    const auto consider = [&](qint64 time) {
        if (time > now && (next == 0 || time < next))
            next = time;
    };
    for (const PriceAlert &alert : m_alerts) {
        if (alert.Disarmed)
            continue;
        if (alert.Expires > 0)
            consider(alert.Expires);
        if (alert.Repeating && alert.LastFired > 0)
            consider(alert.LastFired + alert.PauseSeconds);
    }
    return next;
}

std::vector<AlertFiring> PriceAlerts::CheckTick(std::string_view symbol, double price, qint64 now)
{
    std::vector<AlertFiring> fired;
    // A price that is not positive and finite leaves the last price as it was.
    if (!isPrice(price))
        return fired;
    const auto found = m_watches.find(SymbolKey(symbol));
    if (found == m_watches.end())
        return fired;
    Watch &watch = found->second;
    if (watch.LastPrice > 0 && price != watch.LastPrice)
        fireBetween(watch, watch.LastPrice, price, now, fired);
    // Recorded before the waiting alerts are armed, so they count crossings only from this price
    // on.
    watch.LastPrice = price;
    if (!watch.Waiting.empty())
        armWaiting(watch);
    if (!fired.empty())
        std::erase_if(watch.Armed, [this](const Threshold &threshold) { return m_alerts[threshold.Slot].Disarmed; });
    return fired;
}

// Rising: the thresholds in (from, to], lowest first; falling: those in [to, from), highest first.
void PriceAlerts::fireBetween(Watch &watch, double from, double to, qint64 now, std::vector<AlertFiring> &fired)
{
    const auto priceBelow = [](const Threshold &threshold, double price) { return threshold.Price < price; };
    const auto priceAbove = [](double price, const Threshold &threshold) { return price < threshold.Price; };
    auto &armed = watch.Armed;
    if (to > from) {
        // With thresholds armed at 10, 11 and 12, a rise from 10 to 12 fires 11 then 12; a fall
        // from 12 to 10 spans 10 up to 12 exclusive and fires 11 then 10.
        const auto first = std::upper_bound(armed.begin(), armed.end(), from, priceAbove);
        const auto last = std::upper_bound(first, armed.end(), to, priceAbove);
        for (auto threshold = first; threshold != last; ++threshold)
            fire(m_alerts[threshold->Slot], true, to, now, fired);
        return;
    }
    const auto first = std::lower_bound(armed.begin(), armed.end(), to, priceBelow);
    const auto last = std::lower_bound(first, armed.end(), from, priceBelow);
    for (auto threshold = last; threshold != first;) {
        --threshold;
        fire(m_alerts[threshold->Slot], false, to, now, fired);
    }
}

void PriceAlerts::fire(PriceAlert &alert, bool rising, double price, qint64 now, std::vector<AlertFiring> &fired)
{
    // A threshold of the wrong direction, or one that is expired or paused, is passed over yet
    // stays armed.
    if (!crossesInDirection(alert.Direction, rising) || StateOf(alert, now) != AlertState::Armed)
        return;
    alert.LastFired = now;
    // Set before the copy is made, so the firing carries the new LastFired and Disarmed.
    alert.Disarmed = !alert.Repeating;
    fired.push_back({alert, rising, price, now});
}

void PriceAlerts::armWaiting(Watch &watch)
{
    for (const qint64 id : watch.Waiting) {
        const PriceAlert *alert = Find(id);
        // Ids removed or fired since they were queued are skipped.
        if (!alert || alert->Disarmed)
            continue;
        const Threshold threshold{alert->Price, std::uint32_t(alert - m_alerts.data())};
        const auto place = std::upper_bound(watch.Armed.begin(), watch.Armed.end(), threshold.Price,
                                            [](double price, const Threshold &other) { return price < other.Price; });
        watch.Armed.insert(place, threshold);
    }
    watch.Waiting.clear();
}

// Every product's armed thresholds anew from the alerts; the last prices and the waiting alerts
// stay. A product left without alerts is no longer watched.
void PriceAlerts::rebuild()
{
    for (auto &[key, watch] : m_watches)
        watch.Armed.clear();
    for (std::size_t slot = 0; slot < m_alerts.size(); ++slot) {
        const PriceAlert &alert = m_alerts[slot];
        if (alert.Disarmed)
            continue;
        Watch &watch = m_watches[SymbolKey(alert.Product)];
        if (std::find(watch.Waiting.begin(), watch.Waiting.end(), alert.Id) == watch.Waiting.end())
            watch.Armed.push_back({alert.Price, std::uint32_t(slot)});
    }
    std::erase_if(m_watches, [](const auto &entry) { return entry.second.Armed.empty() && entry.second.Waiting.empty(); });
    // The stable sort keeps equal prices in vector order, so they fire in that order when rising
    // and reversed when falling.
    for (auto &[key, watch] : m_watches)
        std::stable_sort(watch.Armed.begin(), watch.Armed.end(),
                         [](const Threshold &one, const Threshold &other) { return one.Price < other.Price; });
}
