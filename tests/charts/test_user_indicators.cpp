// Indicators imported into the user's catalogue: added, or replacing one of the same name only
// when the user agrees, at once in the catalogue the charts use and back after a restart;
// refused files change nothing; exports read back; the shipped catalogue is never written.

#include "charts/ui/UChartTabs.h"
#include "tests/support/TestPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalogue><ChartIndicators>";
const QByteArray kFooter = "</ChartIndicators></Catalogue>";
const QByteArray kMid =
    "<Indicator><GroupName>其他指标</GroupName><SName>MID</SName><STitle>mid price</STitle><MainWin>True</MainWin>"
    "<SProgram>MID:(HIGH+LOW)/2;</SProgram></Indicator>";
const QByteArray kOwnMa =
    "<Indicator><GroupName>趋向类指标</GroupName><SName>MA</SName><STitle>my average</STitle><MainWin>True</MainWin>"
    "<SProgram>MA1:MA(CLOSE,3);</SProgram></Indicator>";

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UserIndicators : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), shippedPath()));
        shipped = contentsOf(shippedPath());
    }
    void TearDown() override { EXPECT_EQ(contentsOf(shippedPath()), shipped) << "the shipped catalogue, byte for byte"; }
    QString shippedPath() const { return install.filePath(QStringLiteral("Chart.ind")); }
    QString userPath() const { return install.filePath(QStringLiteral("UserChart.ind")); }
    QString file(const char *name, const QByteArray &indicators)
    {
        QFile out(files.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kHeader + indicators + kFooter);
        return out.fileName();
    }

    QTemporaryDir install;
    QTemporaryDir files;
    QByteArray shipped;
};

TEST_F(UserIndicators, AnImportAddsItsIndicatorsAndReplacesOnlyWhatTheUserAgreesTo)
{
    TQVChartXMng tabs(install.path());
    const int shippedCount = tabs.Indicators.Count();
    QStringList asked;
    int added = 0;
    QString writeError;
    const QString path = file("two.ind", kMid + kOwnMa);
    ImportCheck check = tabs.ImportFile(path, [&](const QString &name) { asked << name; return false; }, added, writeError);
    EXPECT_EQ(check.Problem, ImportProblem::None);
    EXPECT_TRUE(writeError.isEmpty());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("MA")}) << "asked about the name in use only";
    ASSERT_NE(tabs.Indicators.FindByName(QStringLiteral("MID")), nullptr) << "in the catalogue at once";
    EXPECT_EQ(tabs.Indicators.Count(), shippedCount + 1);
    EXPECT_NE(tabs.Indicators.FindByName(QStringLiteral("MA"))->STitle, QStringLiteral("my average"));

    check = tabs.ImportFile(path, [](const QString &) { return true; }, added, writeError);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(tabs.Indicators.FindByName(QStringLiteral("MA"))->STitle, QStringLiteral("my average")) << "the user's MA";
    EXPECT_EQ(tabs.Indicators.Count(), shippedCount + 1);

    TQVChartXMng restarted(install.path());
    EXPECT_EQ(restarted.Indicators.FindByName(QStringLiteral("MA"))->STitle, QStringLiteral("my average"));
    EXPECT_NE(restarted.Indicators.FindByName(QStringLiteral("MID")), nullptr);
    EXPECT_EQ(restarted.UserIndicators().Indicators().Count(), 2);
}

TEST_F(UserIndicators, ARefusedFileChangesNothingAndAnExportReadsBack)
{
    TQVChartXMng tabs(install.path());
    int added = 0;
    QString writeError;
    const auto never = [](const QString &) { return false; };
    EXPECT_EQ(tabs.ImportFile(file("mid.ind", kMid), never, added, writeError).Problem, ImportProblem::None);
    const QByteArray before = contentsOf(userPath());
    const QString faulty = file("faulty.ind", "<Indicator><SName>BAD</SName><SProgram>A:(CLOSE+;</SProgram></Indicator>");
    EXPECT_EQ(tabs.ImportFile(faulty, never, added, writeError).Problem, ImportProblem::DoesNotCompile);
    EXPECT_EQ(tabs.Indicators.FindByName(QStringLiteral("BAD")), nullptr);
    const QString broken = files.filePath(QStringLiteral("broken.ind"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(kHeader + "<Indicator><SName>X</SName>");
    out.close();
    EXPECT_EQ(tabs.ImportFile(broken, never, added, writeError).Problem, ImportProblem::NotACatalogue);
    EXPECT_EQ(contentsOf(userPath()), before) << "the user's catalogue as it was";

    const QString exported = files.filePath(QStringLiteral("out.ind"));
    QString error;
    ASSERT_TRUE(tabs.ExportFile(exported, {QStringLiteral("MID"), QStringLiteral("MACD")}, error)) << error.toStdString();
    TIndicators read;
    read.LoadFromFile(exported);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.ItemAt(1).FormulaText(), tabs.Indicators.FindByName(QStringLiteral("MACD"))->FormulaText());
}

}  // namespace
