// A chart's own indicator parameters: the INPUT line with a value brought within its range, the
// chart computing with its values, the parameters dialog applying each change at once and putting
// the defaults back, and the shipped catalogue never written.

#include "charts/ui/IndicatorParameters.h"
#include "charts/ui/KLineChart.h"
#include "formula/TIndicators.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDoubleSpinBox>
#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(IndicatorParameter, AValueOfItsOwnIsBroughtWithinTheRange)
{
    TIndPara parameter(nullptr, 0);
    parameter.SName = QStringLiteral("M1");
    parameter.VRangeS = QStringLiteral("2");
    parameter.VRangeE = QStringLiteral("100");
    parameter.VDefault = QStringLiteral("5");
    parameter.Value = QStringLiteral("7");
    // With no argument the line carries the parameter's own Value as the fourth INPUT argument,
    // after the range start, end and default.
    EXPECT_EQ(parameter.InputLine(), QStringLiteral("M1:=INPUT(2,100,5,7);"));
    // 30 lies in 2..100 and stays; 1 is raised to 2 and 500 lowered to 100; 2.5 keeps its
    // fraction.
    const std::pair<double, const char *> cases[] = {
        {30, "M1:=INPUT(2,100,5,30);"}, {1, "M1:=INPUT(2,100,5,2);"}, {500, "M1:=INPUT(2,100,5,100);"},
        {2.5, "M1:=INPUT(2,100,5,2.5);"},
    };
    for (const auto &[value, line] : cases)
        EXPECT_EQ(parameter.InputLine(value), QString::fromLatin1(line)) << value;
    // Two decimals, those of 2.25, the most of the three strings; whole numbers give none.
    EXPECT_EQ(ParameterDecimals(QStringLiteral("0.5"), QStringLiteral("10"), QStringLiteral("2.25")), 2);
    EXPECT_EQ(ParameterDecimals(QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("5")), 0);
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array instead of a digest.
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

class ChartParameters : public testing::Test {
protected:
    void SetUp() override
    {
        // Taken before the catalogue is loaded, so TearDown compares the file's contents from
        // before and after the whole test.
        shippedDigest = digestOf(BuiltFile(QStringLiteral("Chart.ind")));
        catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
        chart.SetIndicators(&catalogue);
        chart.Resize(QSize(800, 500));
        chart.SetZhouQi(TWeekStyle::wsMin1);
        chart.ShownIndicators = QStringList{QStringLiteral("MA"), QStringLiteral("MACD")};
        chart.RebuildPanes();
        // Same Make(300) as the bars member that averageOfLast reads; the expected averages hold
        // only if both generate the same closes.
        GeneratedBars::Make(300).LoadInto(chart.DataEngine());
        chart.SetSeries(QStringLiteral("close"), bars.close.data(), int(bars.close.size()), true);
    }
    void TearDown() override
    {
        EXPECT_EQ(digestOf(BuiltFile(QStringLiteral("Chart.ind"))), shippedDigest) << "the shipped catalogue is never written";
    }
    // The newest value of an output series of the price pane.
    double newest(const char *series)
    {
        const Tbian *values = chart.Engine(0).FindSeries(QString::fromLatin1(series));
        // -1 is returned when the series is not found or has no values.
        return values && values->Count > 0 ? values->Values[std::size_t(values->Count - 1)] : -1;
    }
    double averageOfLast(int count) const
    {
        double sum = 0;
        for (int i = 0; i < count; ++i)
            sum += bars.close[bars.close.size() - 1 - std::size_t(i)];
        return sum / count;
    }

    const GeneratedBars bars = GeneratedBars::Make(300);
    QByteArray shippedDigest;
    TIndicators catalogue;
    KLineChart chart;
};

TEST_F(ChartParameters, TheChartComputesWithItsOwnValuesAndTheCatalogueStaysAsItWas)
{
    // Before any change MA1 uses the catalogue's M1 of 5.
    ASSERT_NEAR(newest("MA1"), averageOfLast(5), 1e-9);
    // Only M1 is given; the other parameters of MA are left out of the map.
    chart.SetIndicatorParameters(QStringLiteral("MA"), {{QStringLiteral("M1"), 3}});
    EXPECT_NEAR(newest("MA1"), averageOfLast(3), 1e-9);
    EXPECT_NEAR(newest("MA2"), averageOfLast(10), 1e-9) << "the other parameters keep the catalogue's values";
    // The chart's values live apart from the catalogue, whose first MA parameter keeps the text 5.
    EXPECT_EQ(catalogue.FindByName(QStringLiteral("MA"))->Parameters.ItemAt(0).Value, QStringLiteral("5"));
    chart.SetIndicatorParameters(QStringLiteral("MA"), {{QStringLiteral("M1"), 900}});
    // 900 is above the range 1..250, so the 250-bar average is expected.
    EXPECT_NEAR(newest("MA1"), averageOfLast(250), 1e-9) << "brought within 1..250";
    // An empty map returns MA to the catalogue's values and keeps no entry for it.
    chart.SetIndicatorParameters(QStringLiteral("MA"), {});
    EXPECT_NEAR(newest("MA1"), averageOfLast(5), 1e-9);
    EXPECT_TRUE(chart.IndicatorParameters().isEmpty());
}

TEST_F(ChartParameters, TheDialogAppliesEachChangeAtOnceAndPutsTheDefaultsBack)
{
    // Lower-case macd still selects the MACD entry.
    IndicatorParametersDialog dialog(chart, QStringLiteral("macd"));
    // The combo lists the two indicators shown on the chart, MA and MACD.
    ASSERT_EQ(dialog.Indicators->count(), 2);
    EXPECT_EQ(dialog.Indicators->currentData().toString(), QStringLiteral("MACD")) << "opened on the pane's indicator";
    dialog.Indicators->setCurrentIndex(dialog.Indicators->findData(QStringLiteral("MA")));
    // MA has four parameter fields; the first, M1, carries the catalogue's range and default.
    ASSERT_EQ(dialog.Fields.size(), 4);
    EXPECT_EQ(dialog.Fields[0]->minimum(), 1);
    EXPECT_EQ(dialog.Fields[0]->maximum(), 250);
    EXPECT_EQ(dialog.Fields[0]->value(), 5);
    // setValue alone, with no button pressed, recomputes the chart.
    dialog.Fields[0]->setValue(3);
    EXPECT_NEAR(newest("MA1"), averageOfLast(3), 1e-9) << "applied at once";
    // Only the changed parameter is kept for MA.
    EXPECT_EQ(chart.IndicatorParameters().value(QStringLiteral("MA")), (QHash<QString, double>{{QStringLiteral("M1"), 3}}));
    dialog.Fields[0]->setValue(400);
    // The spin box clamps 400 to its maximum of 250.
    EXPECT_EQ(dialog.Fields[0]->value(), 250) << "the field keeps within the range";

    dialog.RestoreDefaults();
    EXPECT_EQ(dialog.Fields[0]->value(), 5);
    EXPECT_NEAR(newest("MA1"), averageOfLast(5), 1e-9);
    // After restoring, every value equals the catalogue's, so none is stored.
    EXPECT_TRUE(chart.IndicatorParameters().isEmpty()) << "defaults equal to the catalogue's values are not kept";
}

}  // namespace
