// The price alerts across a restart: written per product, read back whole into a new book, and a
// damaged file logged and set aside without losing what of it is sound.

#include "charts/AlertsFile.h"
#include "tests/marketdata/MarketDataFixtures.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// The base of the alert times below; every other time is an offset in seconds from it.
constexpr qint64 kStart = 1'800'000'000;  // 2027-01-15 08:00:00

// Three alerts over two products: a one-shot up alert expiring a day after the start, a repeating
// either-way alert with a 90-second pause that has already fired, and a disarmed down alert on the
// same product as the first.
std::vector<PriceAlert> SomeAlerts()
{
    PriceAlert gold;
    gold.Id = 3;
    gold.Product = QStringLiteral("XAUUSD");
    gold.ProductName = QStringLiteral("黄金");
    gold.Digits = 2;
    gold.Price = 1850.25;
    gold.Direction = AlertDirection::Up;
    gold.Created = kStart;
    gold.Expires = kStart + 86400;
    // Starts as a copy of gold, so Created is inherited and only the overridden fields differ.
    PriceAlert yen = gold;
    yen.Id = 7;
    yen.Product = QStringLiteral("USDJPY");
    yen.ProductName = QStringLiteral("美元日元");
    yen.Digits = 3;
    yen.Price = 151.125;
    yen.Direction = AlertDirection::Either;
    yen.Repeating = true;
    yen.PauseSeconds = 90;
    yen.Expires = 0;
    yen.LastFired = kStart + 60;
    PriceAlert fired = gold;
    fired.Id = 5;
    fired.Price = 1849.5;
    fired.Direction = AlertDirection::Down;
    fired.LastFired = kStart + 30;
    fired.Disarmed = true;
    return {gold, yen, fired};
}

// The file groups alerts by product, so the load order can differ from the saved order; sorting
// copies by Id makes the comparison independent of it.
std::vector<PriceAlert> ById(std::vector<PriceAlert> alerts)
{
    std::sort(alerts.begin(), alerts.end(), [](const PriceAlert &one, const PriceAlert &other) { return one.Id < other.Id; });
    return alerts;
}

class AlertsFile : public testing::Test {
protected:
    QString path() const { return folder.filePath(QString::fromLatin1(kAlertsFileName)); }
    // Writes `content` over any earlier file; an ASSERT failure here leaves only this helper.
    void write(const QByteArray &content) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QTemporaryDir folder;
    // Captures the run log so that each test can check what was, or was not, logged.
    RunLogCapture log;
};

TEST_F(AlertsFile, AlertsComeBackWholeInANewBookAfterARestart)
{
    ASSERT_TRUE(SaveAlerts(path(), SomeAlerts()));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject products = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject keeps its keys sorted, so the order is alphabetical whatever order the alerts
    // had.
    EXPECT_EQ(products.keys(), (QStringList{QStringLiteral("USDJPY"), QStringLiteral("XAUUSD")})) << "one list per feed symbol";
    EXPECT_EQ(products.value("XAUUSD").toArray().first().toObject().value("expires").toString(),
              QStringLiteral("2027-01-16 08:00:00"));

    PriceAlerts restarted;
    // A new book filled only from the file, standing in for the terminal after a restart.
    restarted.Replace(LoadAlerts(path()));
    EXPECT_EQ(ById(restarted.All()), ById(SomeAlerts()));
    EXPECT_EQ(StateOf(*restarted.Find(5), kStart + 100), AlertState::Fired);
    // The first tick after loading has no earlier price to cross from, so nothing fires even
    // though 1851 is above gold's 1850.25.
    EXPECT_TRUE(restarted.CheckTick("XAUUSD", 1851, kStart + 100).empty()) << "no previous price after the start";
    // 1851 to 1849 crosses the disarmed down alert at 1849.5, which must not fire again; gold's up
    // alert is not crossed upwards.
    EXPECT_EQ(restarted.CheckTick("XAUUSD", 1849, kStart + 101).size(), 0u) << "the down alert fired before the restart";
    // 1849 to 1851 crosses 1850.25 upwards, so only the up alert fires.
    EXPECT_EQ(restarted.CheckTick("XAUUSD", 1851, kStart + 102).size(), 1u);
    // The next Id is one past the highest loaded Id, 7, and not a count of the alerts.
    EXPECT_EQ(restarted.Add(SomeAlerts().front()), 8);
    EXPECT_EQ(log.text(), QString()) << "nothing to say";
}

TEST_F(AlertsFile, AMissingFileHoldsNoAlerts)
{
    // A missing file is not damage: it is neither set aside nor logged.
    EXPECT_TRUE(LoadAlerts(path()).empty());
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".damaged")));
    EXPECT_EQ(log.text(), QString());
}

TEST_F(AlertsFile, ADamagedFileIsLoggedAndSetAsideKeepingWhatIsSound)
{
    const QByteArray sound = R"({"id": 1, "price": 1850.25, "direction": "up", "created": "2027-01-15 08:00:00"})";
    struct Case {
        const char *what;
        QByteArray content;
        std::size_t kept;
    };
    // Files that cannot be read as products of lists keep nothing; files where only one alert is
    // bad keep the sound alert, and the duplicate of an Id keeps one copy.
    const Case cases[] = {
        {"cut short", R"({"XAUUSD": [)" + sound, 0},
        {"not JSON at all", "\x01\x02 binary", 0},
        {"a list, not products", "[" + sound + "]", 0},
        {"a product that is no list", R"({"XAUUSD": )" + sound + "}", 0},
        {"an alert without a price", R"({"XAUUSD": [)" + sound + R"(, {"id": 2, "direction": "up"}]})", 1},
        {"a direction that is none", R"({"XAUUSD": [)" + sound + R"(, {"id": 2, "price": 5, "direction": "sideways"}]})", 1},
        {"a time that is none", R"({"XAUUSD": [)" + sound + R"(, {"id": 2, "price": 5, "direction": "up", "expires": "soon"}]})", 1},
        {"an id twice", R"({"XAUUSD": [)" + sound + "," + sound + "]}", 1},
    };
    for (const Case &c : cases) {
        write(c.content);
        // Counted before each load, so that every case must add exactly one message of its own.
        const int logged = log.count(QStringLiteral("PriceAlerts.Load: ") + path() + QStringLiteral(" is damaged"));
        const std::vector<PriceAlert> alerts = LoadAlerts(path());
        EXPECT_EQ(alerts.size(), c.kept) << c.what;
        EXPECT_EQ(log.count(QStringLiteral("PriceAlerts.Load: ") + path() + QStringLiteral(" is damaged")), logged + 1) << c.what;
        EXPECT_FALSE(QFile::exists(path())) << c.what;
        // Each case's damaged copy replaces the one from the case before, since its bytes must
        // equal this case's content.
        QFile aside(path() + QStringLiteral(".damaged"));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << c.what;
        EXPECT_EQ(aside.readAll(), c.content) << c.what << ": kept as it was";
    }
}

TEST_F(AlertsFile, AFileThatCannotBeWrittenIsLoggedAndTheOldOneStays)
{
    ASSERT_TRUE(SaveAlerts(path(), SomeAlerts()));
    // A path inside folders that do not exist, so the save cannot create the file.
    const QString nowhere = folder.filePath(QStringLiteral("no/such/folder/alerts.json"));
    EXPECT_FALSE(SaveAlerts(nowhere, SomeAlerts()));
    EXPECT_EQ(log.count(QStringLiteral("PriceAlerts.Save: ") + nowhere), 1);
    // The failed save must not touch the file saved earlier.
    EXPECT_EQ(LoadAlerts(path()).size(), 3u);
}

}  // namespace
