// The price alerts' crossing rules: which tick fires an alert (a touch of its price, a gap over
// it, its direction), the first tick after the start or after an alert was made, a repeating
// alert's pause, expiry, one-shot alerts disarmed once they fired, and alerts of several
// products and prices on one book.

#include "charts/PriceAlerts.h"
#include "tests/charts/ChartFixtures.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// Checks how PriceAlerts turns each tick of a product into the alerts whose price it reached. Each
// test builds alerts with AlertAt, puts them in a book with Add or Replace, then feeds ticks
// through CheckTick and reads the firings it returns or the state StateOf gives at a time. A
// crossing is judged against the previous usable price the book holds for the alert, so ticks are
// fed in time order. An alert added after a tick counts only from the next one. Times are seconds
// from kStart, so pauses and expiries read as small offsets.
constexpr qint64 kStart = 1'800'000'000;

// Created is kStart, the second of the first tick FiringTicks sends. Id is left to the book: Add
// returns the one it gives, and tests that call Replace set it themselves.
PriceAlert AlertAt(double price, AlertDirection direction, bool repeating = false, const char *product = "XAUUSD")
{
    PriceAlert alert;
    alert.Product = QString::fromLatin1(product);
    alert.ProductName = QStringLiteral("黄金");
    alert.Price = price;
    alert.Direction = direction;
    alert.Repeating = repeating;
    alert.Created = kStart;
    return alert;
}

// The ticks of one product, a second apart; the indices of the ticks that fired.
std::vector<int> FiringTicks(PriceAlerts &book, const std::vector<double> &prices, const char *symbol = "XAUUSD")
{
    std::vector<int> firing;
    // Tick i is sent at kStart + i, so for {99, 101} the 99 only gives the alert a previous price
    // and the 101 at index 1 is the one that can fire.
    for (std::size_t tick = 0; tick < prices.size(); ++tick)
        if (!book.CheckTick(symbol, prices[tick], kStart + qint64(tick)).empty())
            firing.push_back(int(tick));
    return firing;
}

// Each case gets a fresh book with a repeating alert at 100, so a second crossing in one case can
// fire again instead of finding the alert disarmed.
TEST(PriceAlertCrossing, WhichTicksFireAnAlertAt100)
{
    // NaN, 0 and -1 are ticks without a usable price: the last case expects them skipped, so 99
    // stays the previous price and 101 at index 4 fires.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        AlertDirection direction;
        std::vector<double> prices;
        std::vector<int> firing;
    };
    using enum AlertDirection;
    // A touch counts as reaching the price, and moving on or back after a touch does not fire
    // again ({99, 100, 101} fires at 1 only). Starting on the price is no crossing. A gap over the
    // price fires like a step through it.
    const Case cases[] = {
        {"rising through it", Up, {99, 101}, {1}},
        {"touching it exactly from below", Up, {99, 100}, {1}},
        {"touching it exactly from above", Down, {101, 100}, {1}},
        {"the rise on after a touch from below", Either, {99, 100, 101}, {1}},
        {"the fall on after a touch from above", Either, {101, 100, 99}, {1}},
        {"back from a touch to where it came from", Either, {99, 100, 99}, {1}},
        {"starting on it and rising", Up, {100, 101}, {}},
        {"starting on it and falling", Down, {100, 99}, {}},
        {"a gap over it upwards", Up, {95, 105}, {1}},
        {"a gap over it downwards", Down, {105, 95}, {1}},
        {"an up alert and a fall through it", Up, {105, 95}, {}},
        {"a down alert and a rise through it", Down, {95, 105}, {}},
        {"either way, up then down", Either, {99, 101, 99}, {1, 2}},
        {"the first tick has no previous price", Up, {101, 102}, {}},
        {"the same price again", Up, {99, 99, 100}, {2}},
        {"ticks without a price leave the previous one", Up, {99, nan, 0, -1, 101}, {4}},
    };
    for (const Case &c : cases) {
        PriceAlerts book;
        PriceAlert alert = AlertAt(100, c.direction, true);
        // Replace keeps the ids it is given; the last test shows Add carrying on after them.
        alert.Id = 1;
        book.Replace({alert});  // as read at the start: armed, no previous price
        EXPECT_EQ(FiringTicks(book, c.prices), c.firing) << c.what;
    }
}

TEST(PriceAlertCrossing, OneTickFiresEveryAlertItPassesInTheOrderItPassesThem)
{
    PriceAlerts book;
    for (const double price : {103.0, 101.0, 102.0, 104.5})
        book.Add(AlertAt(price, AlertDirection::Either, true));
    // Gives every alert its previous price, 100, so the next tick can cross them.
    book.CheckTick("XAUUSD", 100, kStart);
    const auto prices = [](const std::vector<AlertFiring> &fired) {
        std::vector<double> passed;
        for (const AlertFiring &firing : fired)
            passed.push_back(firing.Alert.Price);
        return passed;
    };
    // From 100 up to 104 the tick passes 101, 102 and 103 in rising order. 104.5 lies beyond the
    // tick and stays armed.
    const std::vector<AlertFiring> rising = book.CheckTick("XAUUSD", 104, kStart + 1);
    EXPECT_EQ(prices(rising), (std::vector<double>{101, 102, 103}));
    ASSERT_FALSE(rising.empty());
    EXPECT_TRUE(rising.front().Rising);
    EXPECT_EQ(rising.front().TickPrice, 104);
    EXPECT_EQ(rising.front().Time, kStart + 1);
    // From 104 down to 100.5 the same three are passed in falling order, so a falling tick lists
    // the highest first.
    const std::vector<AlertFiring> falling = book.CheckTick("XAUUSD", 100.5, kStart + 2);
    EXPECT_EQ(prices(falling), (std::vector<double>{103, 102, 101}));
    EXPECT_FALSE(falling.front().Rising);
}

TEST(PriceAlertCrossing, ANewAlertIsArmedOnlyFromTheFirstTickAfterIt)
{
    PriceAlerts book;
    // The older alert is in the book before the first tick, so the 99 at kStart becomes its
    // previous price.
    const qint64 older = book.Add(AlertAt(100.5, AlertDirection::Up, true));
    EXPECT_TRUE(book.CheckTick("XAUUSD", 99, kStart).empty()) << "the first tick after the start";
    const qint64 newer = book.Add(AlertAt(100, AlertDirection::Up, true));
    // For the newer alert this 101 is only its first price; it cannot fire yet.
    const std::vector<AlertFiring> first = book.CheckTick("XAUUSD", 101, kStart + 1);
    ASSERT_EQ(first.size(), 1u) << "the new alert waits for a tick; the older one does not";
    EXPECT_EQ(first.front().Alert.Id, older);
    book.CheckTick("XAUUSD", 99, kStart + 2);
    // After 99 both are below, and rising to 101 passes 100 before 100.5, so the newer alert comes
    // first.
    const std::vector<AlertFiring> second = book.CheckTick("XAUUSD", 101, kStart + 3);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second.front().Alert.Id, newer);
}

TEST(PriceAlertCrossing, AOneShotAlertIsDisarmedAndKeptOnceItFired)
{
    PriceAlerts book;
    const qint64 id = book.Add(AlertAt(100, AlertDirection::Either));
    // A one-shot Either alert fires on the first crossing and ignores the crossings at indices 2
    // and 3.
    EXPECT_EQ(FiringTicks(book, {99, 101, 99, 101}), (std::vector<int>{1}));
    const PriceAlert *alert = book.Find(id);
    ASSERT_NE(alert, nullptr) << "kept";
    EXPECT_TRUE(alert->Disarmed);
    EXPECT_EQ(alert->LastFired, kStart + 1);
    // StateOf is read at a time after the firing; a disarmed alert reads as Fired.
    EXPECT_EQ(StateOf(*alert, kStart + 10), AlertState::Fired);

    PriceAlert changed = *alert;
    changed.Price = 102;
    // Changing the price through Update arms the alert again. Then 101 lies below the new price
    // 102, and 103 crosses it.
    ASSERT_TRUE(book.Update(changed));
    EXPECT_EQ(StateOf(*book.Find(id), kStart + 10), AlertState::Armed) << "a changed alert is armed anew";
    EXPECT_EQ(FiringTicks(book, {101, 103}), (std::vector<int>{1}));
}

TEST(PriceAlertCrossing, ARepeatingAlertStaysQuietForItsPause)
{
    PriceAlerts book;
    PriceAlert alert = AlertAt(100, AlertDirection::Either, true);
    // After each firing the alert stays quiet for 60 seconds counted from LastFired.
    alert.PauseSeconds = 60;
    const qint64 id = book.Add(alert);
    struct Step {
        qint64 second;
        double price;
        bool fires;
        AlertState after;
    };
    // Trace: it fires at 10, so the fall at 20 and the rise at 69 come while it is paused. At 70
    // (10 + 60) the pause is over, and the fall from 101 fires: the price at 69 was still kept
    // during the pause. The firing at 70 pauses it until 130, so 131 fires. At 200 the pause is
    // over, but 101 to 101.5 crosses nothing.
    const Step steps[] = {
        {0, 99, false, AlertState::Armed},    {10, 101, true, AlertState::Paused},
        {20, 99, false, AlertState::Paused},  {69, 101, false, AlertState::Paused},
        {70, 99, true, AlertState::Paused},   {131, 101, true, AlertState::Paused},
        {200, 101.5, false, AlertState::Armed},
    };
    for (const Step &step : steps) {
        const bool fired = !book.CheckTick("XAUUSD", step.price, kStart + step.second).empty();
        EXPECT_EQ(fired, step.fires) << "second " << step.second;
        EXPECT_EQ(StateOf(*book.Find(id), kStart + step.second), step.after) << "second " << step.second;
    }
    EXPECT_EQ(book.Find(id)->LastFired, kStart + 131);
}

TEST(PriceAlertCrossing, AnExpiredAlertNeverFiresAndShowsAsExpired)
{
    PriceAlerts book;
    PriceAlert alert = AlertAt(100, AlertDirection::Either, true);
    // The expiry second itself already counts as expired, as the ticks at 99 and 100 show.
    alert.Expires = kStart + 100;
    const qint64 id = book.Add(alert);
    book.CheckTick("XAUUSD", 99, kStart);
    EXPECT_FALSE(book.CheckTick("XAUUSD", 101, kStart + 99).empty()) << "a second before its expiry";
    EXPECT_EQ(StateOf(*book.Find(id), kStart + 99), AlertState::Armed);
    EXPECT_TRUE(book.CheckTick("XAUUSD", 99, kStart + 100).empty()) << "at its expiry";
    EXPECT_TRUE(book.CheckTick("XAUUSD", 101, kStart + 5000).empty());
    EXPECT_EQ(StateOf(*book.Find(id), kStart + 100), AlertState::Expired);

    // A disarmed alert reads as Fired even after its expiry has passed, so Fired takes precedence
    // over Expired.
    PriceAlert fired = AlertAt(100, AlertDirection::Up);
    fired.Disarmed = true;
    fired.Expires = kStart;
    EXPECT_EQ(StateOf(fired, kStart + 10), AlertState::Fired) << "fired before it expired";
}

TEST(PriceAlertCrossing, TicksReachTheAlertsOfTheirProductOnly)
{
    PriceAlerts book;
    const qint64 gold = book.Add(AlertAt(100, AlertDirection::Up, true, "XAUUSD"));
    const qint64 yen = book.Add(AlertAt(100, AlertDirection::Up, true, "usdjpy.m"));
    // Gives each alert its previous price of 99. The second symbol differs from the yen alert's
    // product in case and is cut to seven characters.
    for (const char *symbol : {"XAUUSD", "USDJPY."})
        book.CheckTick(symbol, 99, kStart);
    // The test expects the alert made for usdjpy.m to fire on the symbol the feed writes for
    // usdjpy.mini, so matching takes the feed's cut and case into account.
    const TickRecord cut = TickAt("usdjpy.mini", kStart + 1, 101);  // the feed keeps 7 characters
    const std::vector<AlertFiring> fired = book.CheckTick(cut.symbol, cut.price, kStart + 1);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired.front().Alert.Id, yen);
    EXPECT_TRUE(book.CheckTick("EURUSD", 101, kStart + 1).empty());
    // The gold alert's previous price is the 99 sent at kStart; the EURUSD tick in between did not
    // touch it.
    EXPECT_EQ(book.CheckTick("XAUUSD", 101, kStart + 2).front().Alert.Id, gold);
}

TEST(PriceAlertCrossing, RemovingAnAlertLeavesTheOthersArmed)
{
    PriceAlerts book;
    std::vector<qint64> ids;
    for (const double price : {101.0, 102.0, 103.0})
        ids.push_back(book.Add(AlertAt(price, AlertDirection::Up, true)));
    book.CheckTick("XAUUSD", 100, kStart);
    ASSERT_TRUE(book.Remove(ids[0]));
    // A second Remove of the same id returns false.
    EXPECT_FALSE(book.Remove(ids[0]));
    const std::vector<AlertFiring> fired = book.CheckTick("XAUUSD", 104, kStart + 1);
    // The two remaining alerts still hold the 100 from kStart, so the rise to 104 crosses both in
    // price order.
    ASSERT_EQ(fired.size(), 2u) << "no previous price was lost";
    EXPECT_EQ(fired[0].Alert.Id, ids[1]);
    EXPECT_EQ(fired[1].Alert.Id, ids[2]);
    EXPECT_EQ(book.All().size(), 2u);
}

TEST(PriceAlertCrossing, TheNextChangeIsTheEarliestExpiryOrEndOfAPause)
{
    PriceAlerts book;
    // 0 means no alert will change state.
    EXPECT_EQ(book.NextChange(kStart), 0);
    PriceAlert expiring = AlertAt(100, AlertDirection::Up);
    expiring.Id = 1;
    expiring.Expires = kStart + 300;
    PriceAlert pausing = AlertAt(100, AlertDirection::Up, true);
    pausing.Id = 2;
    pausing.PauseSeconds = 60;
    pausing.LastFired = kStart + 30;
    PriceAlert fired = expiring;
    fired.Id = 3;
    fired.Expires = kStart + 10;
    fired.Disarmed = true;
    book.Replace({expiring, pausing, fired});
    // The pause of alert 2 ends at 30 + 60 = kStart + 90. Alert 1 expires at kStart + 300. Alert 3
    // is disarmed, so its expiry at kStart + 10 changes nothing and is not returned.
    EXPECT_EQ(book.NextChange(kStart), kStart + 90);
    // A change exactly at the given time is not returned; the next one after it is.
    EXPECT_EQ(book.NextChange(kStart + 90), kStart + 300);
    EXPECT_EQ(book.NextChange(kStart + 300), 0);
    // Ids 1 to 3 were read, so Add gives 4.
    EXPECT_EQ(book.Add(AlertAt(1, AlertDirection::Up)), 4) << "new ids follow the ones read";
}

TEST(PriceAlertCrossing, PricesAreRoundedAsTheFeedWritesThem)
{
    // Rounds to the given number of decimals.
    EXPECT_EQ(RoundedPrice(1850.2549, 2), 1850.25);
    // 0.1 + 0.2 is not exactly 0.3 as a double; rounding to one decimal gives a value equal to the
    // literal 0.3.
    EXPECT_EQ(RoundedPrice(0.1 + 0.2, 1), 0.3);
    // With 0 decimals, 109.8765 rounds to the whole number 110.
    EXPECT_EQ(RoundedPrice(109.8765, 0), 110);
    EXPECT_EQ(RoundedPrice(1.2345678, 5), 1.23457);
}

}  // namespace
