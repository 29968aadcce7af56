// formula-run, the built program, over a generated history in a temporary folder.

#include "formula/TIndicators.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The exit code and both output streams of one finished formula-run, decoded as UTF-8 so the
// Chinese messages compare as text.
struct ToolRun {
    int exitCode;
    QString out;
    QString err;
};

// Starts the built program with the given arguments and waits at most 60000 ms; the result is read
// whatever the wait returned, so a hung run shows up as failed expectations rather than a blocked
// test.
ToolRun formulaRun(const QStringList &arguments)
{
    QProcess process;
    process.start(BuiltFile(QStringLiteral("formula-run")), arguments);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// Each test gets its own temporary folder holding bars.csv with 19999 generated bars; the folder
// and file go away with the fixture.
class FormulaRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before any run if the folder could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_bars = m_dir.filePath(QStringLiteral("bars.csv"));
        GeneratedBars::Make(19999).WriteCsv(m_bars);
    }

    QTemporaryDir m_dir;
    QString m_bars;
};

TEST_F(FormulaRunTest, RunsEveryShippedIndicatorOnAFullHistory)
{
    TIndicators catalogue;
    catalogue.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
    ASSERT_GT(catalogue.Count(), 0);
    for (int i = 0; i < catalogue.Count(); ++i) {
        const ToolRun run = formulaRun({m_bars, QStringLiteral("--indicator"), catalogue.ItemAt(i).SName});
        EXPECT_EQ(run.exitCode, 0) << catalogue.ItemAt(i).SName.toStdString() << ": " << run.err.toStdString();
        // The expected newline count is 19999 bar rows, one header row and one line per "# " note,
        // assuming each note starts its own line; with two notes that is 20002.
        EXPECT_EQ(run.out.count(u'\n'), 19999 + 1 + run.out.count(QStringLiteral("# "))) << "one line per bar";
    }
}

TEST_F(FormulaRunTest, PrintsCompiledLinesAndSeries)
{
    const ToolRun run = formulaRun({m_bars, QStringLiteral("--compiled"), QStringLiteral("--formula"),
                                QStringLiteral("N:=2;X:MA(C,N)*2;")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The inner call MA(C,N) is compiled to a line of its own, named @_0_1, right after N:=2.
    EXPECT_TRUE(run.out.startsWith(QStringLiteral("# compiled N:=2\n# compiled @_0_1:=MA(C,N)\n")));
    // After the compiled lines come the output descriptor, the constant, the CSV header "bar,x"
    // and the first row, which starts at bar 0.
    EXPECT_TRUE(run.out.contains(QStringLiteral("# output syline=x::colorwhite,\n# constant n=2\nbar,x\n0,")));
}

TEST_F(FormulaRunTest, ReportsCompileAndRunErrors)
{
    // FOO is unknown, so compiling fails; column 3 of the second source line is where FOO starts
    // after "X:".
    const ToolRun compile = formulaRun({m_bars, QStringLiteral("--formula"), QStringLiteral("A:C;\nX:FOO(C)+1")});
    EXPECT_EQ(compile.exitCode, 1);
    EXPECT_TRUE(compile.err.contains(QStringLiteral("compile error at line 2, column 3: ")))
        << "where the editor marks it: " << compile.err.toStdString();
    EXPECT_TRUE(compile.err.contains(QStringLiteral("函数:FOO 尚不支持!")));
    // This text compiles because K is only looked up when the line runs; the error then names the
    // source line and column and the compiled line with its text, and the exit code is still 1.
    const ToolRun run = formulaRun({m_bars, QStringLiteral("--formula"), QStringLiteral("A:C;\nX:MA(C,K)")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("run error at line 2, column 1 (compiled line 2, X:MA(C,K)): k未定义!")))
        << run.err.toStdString();
}

}  // namespace
