// What the user made of each chart, written and read back: indicators, style, bar width and
// drawings per product and period, and what a damaged file leaves.

#include "charts/ChartViews.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every drawing in these tests starts from this trend line, so the text drawing also carries its
// bars, prices and colour, and the round trip checks that those fields come back for it too.
XXLine TrendLine()
{
    XXLine line;
    line.Kind = kTrendLine;
    line.Colour = 0xC0C0C0;
    line.Bar1 = 120;
    line.Bar2 = 180;
    line.Price1 = 1851.25f;
    line.Price2 = 1849.5f;
    return line;
}

TEST(ChartViewsTest, ViewsAreWrittenAndReadBackPerProductAndPeriod)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("charts.json"));
    ChartView gold;
    gold.Indicators = {QStringLiteral("MA"), QStringLiteral("MACD")};
    gold.CandleStyle = 1;
    gold.BarWidth = 12;
    // Each drawing is paired with three times. The trend line fills two and leaves the third zero,
    // and the damaged-file test shows that a stored drawing with fewer than three times is dropped
    // on load.
    gold.Drawings = {{TrendLine(), {1797415200, 1797433200, 0}}};
    XXLine text = TrendLine();
    text.Kind = kDrawingText;
    text.Text = QStringLiteral("支撑位");
    text.FontSize = 12;
    gold.Drawings.push_back({text, {1797415200, 0, 0}});
    ChartViews written;
    // The product goes in lower case but is found below as "XAUUSD,5". So the key KeyOf forms is
    // the upper-cased product and the period, joined by a comma.
    written.Put(ChartViews::KeyOf(QStringLiteral("xauusd"), 5), gold);
    // A default view is still stored under its key. That is why it reads back as a default view,
    // while the key ending in 15, never stored, reads back as absent.
    written.Put(ChartViews::KeyOf(QStringLiteral("XAUUSD"), 60), ChartView{});
    ASSERT_TRUE(written.Save(path));

    ChartViews read;
    read.Load(path);
    // Find returns an optional view, which is compared with the whole ChartView, so every field of
    // both drawings must come back equal, the text drawing's string included.
    EXPECT_EQ(read.Find(QStringLiteral("XAUUSD,5")), gold);
    EXPECT_EQ(read.Find(QStringLiteral("XAUUSD,60")), ChartView{});
    EXPECT_FALSE(read.Find(QStringLiteral("XAUUSD,15")));
}

// A file written before charts had a data window reads with the window shown and is written back
// as it was; only a switched-off window adds its key.
TEST(ChartViewsTest, TheDataWindowIsKeptWithoutChangingWhatAViewHeld)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("charts.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The view in this file has no "data_window" key, and the expectation after Load shows that a
    // missing key reads as a shown window.
    file.write(R"({"XAUUSD,5": {"indicators": ["MA"], "bar_width": 8, "candle_style": 1, "drawings": []}})");
    file.close();
    // objectIn opens the file afresh on each call, so each comparison sees what the last Save
    // wrote. A missing key gives an empty object.
    const auto objectIn = [&path](const char *key) {
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(written.readAll()).object().value(QLatin1String(key)).toObject();
    };
    // This is taken before Load, so the comparison after Save shows that the shown window was not
    // added to the old view as a new key.
    const QJsonObject before = objectIn("XAUUSD,5");
    ChartViews views;
    views.Load(path);
    ASSERT_TRUE(views.Find(QStringLiteral("XAUUSD,5")));
    EXPECT_TRUE(views.Find(QStringLiteral("XAUUSD,5"))->DataWindow);
    ASSERT_TRUE(views.Save(path));
    EXPECT_EQ(objectIn("XAUUSD,5"), before);

    ChartView off = *views.Find(QStringLiteral("XAUUSD,5"));
    off.DataWindow = false;
    // A second key is written from the first view with only the window switched off. The first
    // key's object must still equal what the file held at the start.
    views.Put(QStringLiteral("XAUUSD,15"), off);
    ASSERT_TRUE(views.Save(path));
    // Only the false value is written; the first key's unchanged object shows that a true one is
    // left out.
    EXPECT_EQ(objectIn("XAUUSD,15").value("data_window"), QJsonValue(false));
    EXPECT_EQ(objectIn("XAUUSD,5"), before);
    ChartViews read;
    read.Load(path);
    EXPECT_EQ(read.Find(QStringLiteral("XAUUSD,15")), off);
}

TEST(ChartViewsTest, HiddenSettledOrdersAreKeptAndShownOnesWriteNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("charts.json"));
    ChartViews views;
    ChartView hidden;
    // SettledOrders is true in a default view, as the second key read back shows. Only the
    // switched-off value is written, as "settled_orders": false.
    hidden.SettledOrders = false;
    views.Put(QStringLiteral("XAUUSD,5"), hidden);
    views.Put(QStringLiteral("XAUUSD,15"), ChartView{});
    ASSERT_TRUE(views.Save(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QJsonObject all = QJsonDocument::fromJson(written.readAll()).object();
    EXPECT_EQ(all.value("XAUUSD,5").toObject().value("settled_orders"), QJsonValue(false));
    EXPECT_FALSE(all.value("XAUUSD,15").toObject().contains("settled_orders"));
    ChartViews read;
    read.Load(path);
    EXPECT_EQ(read.Find(QStringLiteral("XAUUSD,5")), hidden);
    EXPECT_TRUE(read.Find(QStringLiteral("XAUUSD,15"))->SettledOrders);
}

TEST(ChartViewsTest, AChartsOwnIndicatorParametersAreKeptAndOnlyNumbersReadBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("charts.json"));
    ChartViews views;
    ChartView tuned;
    // Parameters maps an indicator name to its own table of names and numbers. Integers and
    // fractions both come back as doubles.
    tuned.Parameters[QStringLiteral("MACD")] = {{QStringLiteral("SHORT"), 10}, {QStringLiteral("LONG"), 30}};
    tuned.Parameters[QStringLiteral("BOLL")] = {{QStringLiteral("P"), 2.5}};
    views.Put(QStringLiteral("XAUUSD,5"), tuned);
    views.Put(QStringLiteral("XAUUSD,15"), ChartView{});
    ASSERT_TRUE(views.Save(path));
    ChartViews read;
    read.Load(path);
    EXPECT_EQ(read.Find(QStringLiteral("XAUUSD,5")), tuned);
    EXPECT_TRUE(read.Find(QStringLiteral("XAUUSD,15"))->Parameters.isEmpty());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject view = all.value("XAUUSD,5").toObject();
    // The edit puts a string where a number goes and a bare number where an indicator's table
    // goes. The string entry is dropped while LONG stays, and KDJ is dropped whole.
    view.insert("parameters", QJsonObject{{"MACD", QJsonObject{{"SHORT", "ten"}, {"LONG", 30}}}, {"KDJ", 7}});
    all.insert("XAUUSD,5", view);
    // resize(0) empties the file after readAll, so the edited JSON replaces the old text instead
    // of mixing with it.
    file.resize(0);
    file.write(QJsonDocument(all).toJson());
    file.close();
    // The same ChartViews object is loaded again, and the expectations read the edited entry, not
    // the one it held before.
    read.Load(path);
    const QHash<QString, QHash<QString, double>> kept = read.Find(QStringLiteral("XAUUSD,5"))->Parameters;
    EXPECT_EQ(kept.value(QStringLiteral("MACD")), (QHash<QString, double>{{QStringLiteral("LONG"), 30}}));
    EXPECT_FALSE(kept.contains(QStringLiteral("KDJ")));
}

TEST(ChartViewsTest, AMissingOrDamagedFileLeavesWhatItCannotRead)
{
    QTemporaryDir dir;
    ChartViews views;
    // A missing file is not an error: Load leaves nothing to find.
    views.Load(dir.filePath(QStringLiteral("none.json")));
    EXPECT_FALSE(views.Find(QStringLiteral("XAUUSD,5")));

    const QString path = dir.filePath(QStringLiteral("charts.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each field is bad in its own way. The lower-case indicator comes back upper-cased, bar width
    // 99999 as 512 and candle style 7 as 0. The drawing with two times is skipped, and the colour
    // 4294967295 comes back as 0xFFFFFF, its low 24 bits. The entry that is a string rather than
    // an object is skipped, while the rest of the file loads.
    file.write(R"({"XAUUSD,5": {"indicators": ["ma"], "bar_width": 99999, "candle_style": 7,
                   "drawings": [{"kind": 2, "times": [1, 2], "prices": [1, 2, 3]},
                                {"kind": 2, "times": [1, 2, 3], "prices": [1, 2, 3], "colour": 4294967295}]},
                   "EURUSD,5": "not a view"})");
    file.close();
    views.Load(path);
    const std::optional<ChartView> gold = views.Find(QStringLiteral("XAUUSD,5"));
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->Indicators, QStringList{QStringLiteral("MA")});
    EXPECT_EQ(gold->CandleStyle, 0);
    EXPECT_EQ(gold->BarWidth, 512);
    ASSERT_EQ(gold->Drawings.size(), 1u) << "a drawing without its three points is skipped";
    EXPECT_EQ(gold->Drawings[0].Line.Colour, 0xFFFFFFu);
    EXPECT_FALSE(views.Find(QStringLiteral("EURUSD,5")));
}

}  // namespace
