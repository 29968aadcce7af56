// What keeps an indicator off a chart reaches someone: the catalogue's load errors and the
// formula engine's compile and run errors go to the run log, each once, and an indicator's error
// shows in its pane.

#include "charts/ui/UChartTabs.h"
#include "shell/RunLog.h"
#include "tests/support/GeneratedBars.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Builds one indicator element whose name is also its title, with MainWin set to False; the
// parameters default to "(TIndParas)", and the load test passes "(TWrong)" so that one indicator
// names a parameters class the catalogue cannot read.
QByteArray indicatorXml(const char *name, const char *program, const char *parameters = "(TIndParas)")
{
    return QByteArray("<Indicator><GroupName>其他指标</GroupName><SName>") + name + "</SName><STitle>" + name
           + "</STitle><MainWin>False</MainWin><SProgram>" + program + "</SProgram><Parameters>" + parameters
           + "</Parameters></Indicator>";
}

// Wraps the indicator elements in a whole catalogue document; the load test cuts its closing tags
// off again to get a file with a malformed end.
QByteArray catalogueXml(const QByteArray &indicators)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalogue><ChartIndicators>" + indicators
           + "</ChartIndicators></Catalogue>\n";
}

class ChartErrors : public testing::Test {
protected:
    // The run log is opened before any chart or catalogue exists so that every error they report
    // lands in it, and its files are named from a path inside the temporary bin folder so each
    // test logs apart from the others.
    void SetUp() override
    {
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("bin")));
        files = LogFilesFor(folder.filePath(QStringLiteral("bin/zor")));
        OpenRunLog(files);
    }
    // Closing the log here lets the next test open a fresh one over its own folder.
    void TearDown() override { CloseRunLog(); }

    // Writes bin/Chart.ind, the file that a TQVChartXMng given the bin folder reads; a failed
    // ASSERT here leaves only this helper, not the test.
    void writeCatalogue(const QByteArray &xml)
    {
        QFile file(folder.filePath(QStringLiteral("bin/Chart.ind")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(xml);
    }
    // Reads every file in the run log folder and splits on CRLF with empty pieces dropped, so a
    // count covers all log files and never counts blank lines.
    QStringList logLines() const
    {
        QStringList lines;
        for (const QString &name : QDir(files.runLogDir).entryList(QDir::Files)) {
            QFile file(QDir(files.runLogDir).filePath(name));
            if (file.open(QIODevice::ReadOnly))
                lines << QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lines;
    }
    // Counts lines containing the text, so "logged once" means exactly one such line across the
    // whole log.
    qsizetype linesWith(const QString &text) const { return logLines().filter(text).size(); }

    QTemporaryDir folder;
    LogFiles files;
};

TEST_F(ChartErrors, TheCataloguesLoadErrorsGoToTheRunLog)
{
    const QString bin = folder.filePath(QStringLiteral("bin"));
    {
        TQVChartXMng missing(bin);
    }
    EXPECT_EQ(linesWith(QStringLiteral("no indicator catalogue")), 1);

    const QByteArray whole =
        catalogueXml(indicatorXml("GOOD", "X:MA(CLOSE,5);") + indicatorXml("ODD", "X:CLOSE;", "(TWrong)"));
    // Keeps everything before "</ChartIndicators>", so both indicator elements are whole and only
    // the list's and the catalogue's closing tags are lost.
    writeCatalogue(whole.left(whole.indexOf("</ChartIndicators>")));  // the file's end is missing
    TQVChartXMng tabs(bin);
    EXPECT_NE(tabs.Indicators.FindByName(QStringLiteral("GOOD")), nullptr) << "what could be read is kept";
    EXPECT_EQ(linesWith(QStringLiteral("unregistered classtype encountered in Parameters")), 1);
    // Two lines name the file: the parameters class it could not register and the truncated end.
    EXPECT_EQ(linesWith(QStringLiteral("Chart.ind: ")), 2) << "and the malformed end of the file";
}

TEST_F(ChartErrors, AnIndicatorsCompileAndRunErrorsAreShownInItsPaneAndLoggedOnce)
{
    writeCatalogue(catalogueXml(indicatorXml("UNKNOWNNAME", "Z:CLOSE+NOSUCH;")
                                + indicatorXml("BRACKETS", "Z:MA(CLOSE,5;")
                                + indicatorXml("UNDEFINED", "Z:REF(CLOSE,NOSUCH);")));
    TIndicators catalogue;
    catalogue.LoadFromFile(folder.filePath(QStringLiteral("bin/Chart.ind")));
    KLineChart chart;
    chart.Resize(QSize(800, 600));
    chart.SetIndicators(&catalogue);
    chart.ShownIndicators = {QStringLiteral("UNKNOWNNAME"), QStringLiteral("BRACKETS"), QStringLiteral("UNDEFINED")};
    chart.RebuildPanes();
    const GeneratedBars bars = GeneratedBars::Make(100);
    bars.LoadInto(chart.DataEngine());
    // Five recalculations, each pushing a close of 1850 to 1854 and rebuilding the panes, give the
    // engine repeated chances to report the same error, which the log must still hold only once.
    for (int recalculation = 0; recalculation < 5; ++recalculation) {
        chart.PushBarValue(QStringLiteral("close"), false, 1850 + recalculation, true);
        chart.RebuildPanes();
    }
    struct Case {
        int pane;
        const char *name;
        const char *said;
    };
    // Each indicator has its own pane numbered from 1 in the order of ShownIndicators, and the
    // text it must show is a fragment of the formula engine's message for that fault.
    for (const Case c : {Case{1, "UNKNOWNNAME", "发现错误"}, Case{2, "BRACKETS", "括号不配匹"}, Case{3, "UNDEFINED", "未定义"}}) {
        EXPECT_TRUE(chart.PaneError(c.pane).contains(QString::fromUtf8(c.said))) << c.name << ": "
                                                                                << chart.PaneError(c.pane).toStdString();
        // The log line is matched by the indicator's name followed by a colon.
        EXPECT_EQ(linesWith(QString::fromLatin1(c.name) + u':'), 1) << c.name << " is logged once";
    }
    // Pane 0 holds no indicator from the list, so it carries no error.
    EXPECT_TRUE(chart.PaneError(0).isEmpty());
}

}  // namespace
