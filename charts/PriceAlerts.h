#pragma once
// Price alerts without a widget: the trader's alerts of every product and the check of each tick
// against them. Per product the armed alerts are kept sorted by price, so that a tick looks only
// at the alerts between the product's previous price and its own (two binary searches).
//
// When an alert fires: a move from the previous tick's price p0 to the tick's price p1 crosses an
// alert at price T upwards when p0 < T <= p1 and downwards when p1 <= T < p0. A tick that only
// touches T counts as the crossing; the next tick away from T does not cross it again. A gap
// over T between two ticks crosses it. An alert fires on a crossing of its direction (either
// one for Either) unless it has expired or is a repeating alert within its pause after it last
// fired. A product's first tick after the start has no previous price and fires nothing; a new
// or changed alert is armed only from the first tick after it, which it never fires on. A
// one-shot alert is disarmed once it fired (it stays, shown as fired).
//
// Times are server-clock seconds. Alerts are keyed by the product's feed symbol, as the ticks
// carry it (its first seven characters, without regard to case). GUI thread only.

#include <QString>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

enum class AlertDirection { Up, Down, Either };

struct PriceAlert {
    qint64 Id = 0;           // given by the book
    QString Product;         // the feed symbol ("XAUUSD")
    QString ProductName;     // the name the windows show ("黄金")
    int Digits = 2;          // decimals of the product's prices
    double Price = 0;
    AlertDirection Direction = AlertDirection::Either;
    bool Repeating = false;  // else one-shot
    int PauseSeconds = 0;    // a repeating alert stays quiet this long after it fired
    qint64 Expires = 0;      // 0: never
    qint64 Created = 0;
    qint64 LastFired = 0;    // 0: never
    bool Disarmed = false;   // a one-shot alert that fired

    bool operator==(const PriceAlert &) const = default;
};

enum class AlertState { Armed, Paused, Fired, Expired };

// What the alert is at `now`: fired (a one-shot that fired), expired, paused (a repeating
// alert within its pause) or armed.
AlertState StateOf(const PriceAlert &alert, qint64 now);
// The price rounded to `digits` decimals, as the feed writes prices.
double RoundedPrice(double price, int digits);
// Server-clock seconds as the server's wall clock: "2026-12-14 10:05:00".
QString WallTimeText(qint64 seconds);

// One alert that fired: a line of the alerts window.
struct AlertFiring {
    PriceAlert Alert;      // as it was when it fired
    bool Rising = true;    // the price crossed upwards
    double TickPrice = 0;  // the price of the tick that crossed
    qint64 Time = 0;
};

class PriceAlerts {
public:
    // ---- the alerts ----
    // Keeps a new alert under a new id, armed from its product's next tick; returns the id.
    qint64 Add(PriceAlert alert);
    // Changes the alert of the same id, which is armed anew from its product's next tick.
    bool Update(const PriceAlert &alert);
    bool Remove(qint64 id);
    // Replaces every alert (as read from the file), keeping their ids.
    void Replace(std::vector<PriceAlert> alerts);
    const std::vector<PriceAlert> &All() const { return m_alerts; }
    const PriceAlert *Find(qint64 id) const;
    // The earliest time after `now` at which an alert's expiry or pause ends; 0 when none will.
    qint64 NextChange(qint64 now) const;

    // ---- ticks ----
    // The alerts the move from the product's previous price to `price` fires, in the order the
    // price passed them. A price that is not a positive number is no price.
    std::vector<AlertFiring> CheckTick(std::string_view symbol, double price, qint64 now);

private:
    struct Threshold {
        double Price;
        std::uint32_t Slot;  // the alert's place in m_alerts
    };
    struct Watch {
        double LastPrice = 0;  // 0: none yet
        std::vector<Threshold> Armed;  // sorted by price
        std::vector<qint64> Waiting;   // ids armed from the next tick
    };

    void fireBetween(Watch &watch, double from, double to, qint64 now, std::vector<AlertFiring> &fired);
    void fire(PriceAlert &alert, bool rising, double price, qint64 now, std::vector<AlertFiring> &fired);
    void armWaiting(Watch &watch);
    void rebuild();

    std::vector<PriceAlert> m_alerts;
    std::unordered_map<std::uint64_t, Watch> m_watches;  // by symbol key
    qint64 m_nextId = 1;
};

// The key of a feed symbol: its first seven characters, upper-cased, packed into one number.
std::uint64_t SymbolKey(std::string_view symbol);
std::uint64_t SymbolKey(const QString &symbol);
