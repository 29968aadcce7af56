// Every shipped indicator run on generated bars against a golden file of what the engine computed
// before: the outputs, the constants and every series, bit for bit. The file was written by this
// test with ZOR_WRITE_GOLDEN=1 in the environment; a deliberate change of results rewrites it so.

#include "formula/TIndicators.h"
#include "tests/formula/FormulaFixtures.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

constexpr int kBars = 260;  // over a day boundary (240 bars a day)
const QString kGoldenFile = QStringLiteral("formula/catalogue-series.golden");

// One series as a line: its name, its count and its values in the shortest text that reads back
// to the same double.
QString seriesLine(const Tbian &series)
{
    QString line = series.Name.toLower() + u' ' + QString::number(series.Count);
    for (int i = 0; i < series.Count; ++i)
        line += u' ' + QString::number(series.Values[std::size_t(i)], 'g', 17);
    return line;
}

const QStringList kColumns = {QStringLiteral("date"), QStringLiteral("time"), QStringLiteral("open"),
                               QStringLiteral("high"), QStringLiteral("low"),  QStringLiteral("close")};

const std::vector<double> &column(const GeneratedBars &bars, const QString &name)
{
    const std::vector<double> *columns[] = {&bars.date, &bars.time, &bars.open, &bars.high, &bars.low, &bars.close};
    return *columns[kColumns.indexOf(name.toLower())];
}

bool isTemporary(const QString &name)
{
    return name.startsWith(u'@') || name.startsWith(QStringLiteral("l_"));
}

// Whether an output names the series: a drawing function's record may draw a temporary.
bool drawn(const QString &name, const QStringList &outputs)
{
    for (const QString &output : outputs) {
        if (output.split(QRegularExpression(QStringLiteral("[=,:]"))).contains(name))
            return true;
    }
    return false;
}

// What a run leaves, as lines of text: the run's return, outputs, constants, the inputs the
// program wrote into, and every result but the temporaries that are not drawn (the named series
// computed from them show their faults).
QStringList snapshot(TGS &engine, const GeneratedBars &bars, const QString &run, int returned)
{
    QStringList lines{QStringLiteral("run ") + run + u' ' + QString::number(returned)};
    for (const QString &output : engine.Outputs())
        lines << QStringLiteral("output ") + output;
    for (const QString &constant : engine.Constants())
        lines << QStringLiteral("constant ") + constant;
    QStringList series;
    for (int i = 0; i < engine.Inputs().Size(); ++i) {
        const Tbian &input = engine.Inputs().At(i);
        const std::vector<double> &loaded = column(bars, input.Name);
        if (!std::equal(loaded.begin(), loaded.end(), input.Values.begin()) || int(loaded.size()) != input.Count)
            series << QStringLiteral("input ") + seriesLine(input);
    }
    for (int i = 0; i < engine.Results().Size(); ++i) {
        const Tbian &result = engine.Results().At(i);
        if (!isTemporary(result.Name) || drawn(result.Name, engine.Outputs()))
            series << QStringLiteral("series ") + seriesLine(result);
    }
    series.sort();
    return lines + series;
}

// The first run after the compile, then a rerun after one more bar as a tick brings it.
std::map<QString, QStringList> runCatalogue()
{
    TIndicators catalogue;
    catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
    const GeneratedBars bars = GeneratedBars::Make(kBars);
    const GeneratedBars withTick = GeneratedBars::Make(kBars + 1);
    std::map<QString, QStringList> snapshots;
    for (int i = 0; i < catalogue.Count(); ++i) {
        const TIndicator &indicator = catalogue.ItemAt(i);
        FormulaEngine f;
        bars.LoadInto(f.engine);
        f.engine.CompileText(indicator.FormulaText());
        QStringList &lines = snapshots[indicator.SName];
        lines << snapshot(f.engine, bars, QStringLiteral("compiled"), f.engine.LastRunStop());
        for (const QString &name : kColumns)
            f.engine.PushValue(name, true, column(withTick, name).back());
        lines << snapshot(f.engine, withTick, QStringLiteral("rerun"), f.engine.Execute());
    }
    return snapshots;
}

// The first word that differs, with its place in the line and the golden word, or nothing.
QString firstDifference(const QString &actual, const QString &golden)
{
    const QStringList actualWords = actual.split(u' ');
    const QStringList goldenWords = golden.split(u' ');
    for (qsizetype i = 0; i < std::max(actualWords.size(), goldenWords.size()); ++i) {
        if (actualWords.value(i) != goldenWords.value(i))
            return actualWords.mid(0, 3).join(u' ') + QStringLiteral(" word %1: %2, golden %3")
                       .arg(i).arg(actualWords.value(i), goldenWords.value(i));
    }
    return {};
}

void writeGolden(const std::map<QString, QStringList> &snapshots)
{
    QFile file(TestSource(kGoldenFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&file);
    for (const auto &[name, lines] : snapshots)
        out << "indicator " << name << '\n' << lines.join(u'\n') << '\n';
}

std::map<QString, QStringList> readGolden()
{
    QFile file(TestSource(kGoldenFile));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::map<QString, QStringList> snapshots;
    QStringList *current = nullptr;
    QTextStream in(&file);
    for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
        if (line.startsWith(QStringLiteral("indicator ")))
            current = &snapshots[line.mid(10)];
        else if (current)
            *current << line;
    }
    return snapshots;
}

TEST(CatalogueGolden, EveryIndicatorComputesExactlyTheGoldenSeries)
{
    const std::map<QString, QStringList> computed = runCatalogue();
    ASSERT_GE(computed.size(), 24u);
    if (qEnvironmentVariableIsSet("ZOR_WRITE_GOLDEN")) {
        writeGolden(computed);
        GTEST_SKIP() << "golden file written";
    }
    const std::map<QString, QStringList> golden = readGolden();
    ASSERT_EQ(golden.size(), computed.size());
    for (const auto &[name, lines] : golden) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(computed.count(name), 1u);
        const QStringList &actual = computed.at(name);
        ASSERT_EQ(actual.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            ASSERT_EQ(firstDifference(actual.at(i), lines.at(i)), QString()) << "line " << i;
    }
}

}  // namespace
