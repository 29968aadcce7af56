// Indicators imported into the user's catalogue: added, or replacing one of the same name only
// when the user agrees, at once in the catalogue the charts use and back after a restart;
// refused files change nothing; exports read back; the shipped catalogue is never written.

#include "charts/ui/FormulaEdit.h"
#include "charts/ui/IndicatorEditor.h"
#include "charts/ui/TGP.h"
#include "charts/ui/UChartTabs.h"
#include "shell/ULanguage.h"
#include "tests/support/GeneratedBars.h"
#include "tests/support/TestPaths.h"

#include <QCompleter>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Checks that the user's catalogue of indicators in TQVChartXMng takes imports, exports and edits
// made in IndicatorEditor, while the shipped catalogue stays untouched. The UserIndicators fixture
// copies the built Chart.ind into a temporary install directory, and its TearDown compares that
// copy byte for byte at the end of every test. Import files are written to a second temporary
// directory, wrapped in kHeader and kFooter. User changes land in UserChart.ind in the install
// directory, which tests read before and after. EditedIndicators adds a TGP chart over the tabs'
// catalogue showing MA on 200 generated bars, so an edit can be seen in a series' newest value.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalogue><ChartIndicators>";
const QByteArray kFooter = "</ChartIndicators></Catalogue>";
// MID is not in the shipped catalogue. kOwnMa reuses the shipped name MA with another title, so
// importing both adds one indicator and asks about the other.
const QByteArray kMid =
    "<Indicator><GroupName>其他指标</GroupName><SName>MID</SName><STitle>mid price</STitle><MainWin>True</MainWin>"
    "<SProgram>MID:(HIGH+LOW)/2;</SProgram></Indicator>";
const QByteArray kOwnMa =
    "<Indicator><GroupName>趋向类指标</GroupName><SName>MA</SName><STitle>my average</STitle><MainWin>True</MainWin>"
    "<SProgram>MA1:MA(CLOSE,3);</SProgram></Indicator>";

// An unreadable or missing file gives an empty array. So a missing UserChart.ind compares equal
// before and after a refused import.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UserIndicators : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test has a fresh install directory, so nothing is already there to block the copy.
        // If the copy fails, the ASSERT stops the test before it runs.
        ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("Chart.ind")), shippedPath()));
        shipped = contentsOf(shippedPath());
    }
    // This runs after every test, including those of EditedIndicators, so each one also checks
    // that the shipped catalogue is unchanged.
    void TearDown() override { EXPECT_EQ(contentsOf(shippedPath()), shipped) << "the shipped catalogue, byte for byte"; }
    QString shippedPath() const { return install.filePath(QStringLiteral("Chart.ind")); }
    QString userPath() const { return install.filePath(QStringLiteral("UserChart.ind")); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT can only return from a void function,
    // and this one returns the path written.
    QString file(const char *name, const QByteArray &indicators)
    {
        QFile out(files.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(kHeader + indicators + kFooter);
        return out.fileName();
    }

    // The code under test writes only to install; the test's own input and output files go to
    // files.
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
    // The callback is asked about each name already in use, and its result says whether to replace
    // it. Here it refuses, so only MID is added.
    ImportCheck check = tabs.ImportFile(path, [&](const QString &name) { asked << name; return false; }, added, writeError);
    EXPECT_EQ(check.Problem, ImportProblem::None);
    EXPECT_TRUE(writeError.isEmpty());
    EXPECT_EQ(added, 1);
    EXPECT_EQ(asked, QStringList{QStringLiteral("MA")}) << "asked about the name in use only";
    ASSERT_NE(tabs.Indicators.FindByName(QStringLiteral("MID")), nullptr) << "in the catalogue at once";
    EXPECT_EQ(tabs.Indicators.Count(), shippedCount + 1);
    EXPECT_NE(tabs.Indicators.FindByName(QStringLiteral("MA"))->STitle, QStringLiteral("my average"));

    // Agreeing to everything counts both indicators as added. The count stays at shipped + 1
    // because MID was already there and MA replaces the shipped one.
    check = tabs.ImportFile(path, [](const QString &) { return true; }, added, writeError);
    EXPECT_EQ(added, 2);
    EXPECT_EQ(tabs.Indicators.FindByName(QStringLiteral("MA"))->STitle, QStringLiteral("my average")) << "the user's MA";
    EXPECT_EQ(tabs.Indicators.Count(), shippedCount + 1);

    // A second manager reads the install directory again, so this shows that both user indicators
    // were written to UserChart.ind.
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
    // A syntax error and an unknown function both come back as DoesNotCompile, so a formula is
    // checked before it is ever run.
    const QString faulty = file("faulty.ind", "<Indicator><SName>BAD</SName><SProgram>A:(CLOSE+;</SProgram></Indicator>");
    EXPECT_EQ(tabs.ImportFile(faulty, never, added, writeError).Problem, ImportProblem::DoesNotCompile);
    EXPECT_EQ(tabs.Indicators.FindByName(QStringLiteral("BAD")), nullptr);
    const QString misspelt = file("misspelt.ind", "<Indicator><SName>BAD</SName><SProgram>A:MAA(CLOSE,5);</SProgram></Indicator>");
    EXPECT_EQ(tabs.ImportFile(misspelt, never, added, writeError).Problem, ImportProblem::DoesNotCompile)
        << "a call no run can make";
    const QString broken = files.filePath(QStringLiteral("broken.ind"));
    QFile out(broken);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The file stops inside an Indicator and has no footer, so it is not readable as a catalogue.
    out.write(kHeader + "<Indicator><SName>X</SName>");
    out.close();
    EXPECT_EQ(tabs.ImportFile(broken, never, added, writeError).Problem, ImportProblem::NotACatalogue);
    EXPECT_EQ(contentsOf(userPath()), before) << "the user's catalogue as it was";

    const QString exported = files.filePath(QStringLiteral("out.ind"));
    QString error;
    // The export keeps the order asked for, so MACD is item 1 when read back.
    ASSERT_TRUE(tabs.ExportFile(exported, {QStringLiteral("MID"), QStringLiteral("MACD")}, error)) << error.toStdString();
    TIndicators read;
    read.LoadFromFile(exported);
    ASSERT_EQ(read.Count(), 2);
    EXPECT_EQ(read.ItemAt(1).FormulaText(), tabs.Indicators.FindByName(QStringLiteral("MACD"))->FormulaText());
}

// A chart of generated bars showing MA from the tabs' catalogue.
class EditedIndicators : public UserIndicators {
protected:
    void SetUp() override
    {
        UserIndicators::SetUp();
        // The chart uses the tabs' own catalogue, so imports and edits made through tabs reach the
        // chart without copying.
        tabs = std::make_unique<TQVChartXMng>(install.path());
        chart.SetIndicators(&tabs->Indicators);
        chart.Resize(QSize(800, 500));
        chart.SetZhouQi(TWeekStyle::wsMin1);
        chart.ShownIndicators = QStringList{QStringLiteral("MA")};
        chart.RebuildPanes();
        // The bars go into the chart's data engine, and the close series is also set on the chart
        // from a second Make(200).
        GeneratedBars::Make(200).LoadInto(chart.DataEngine());
        const GeneratedBars bars = GeneratedBars::Make(200);
        chart.SetSeries(QStringLiteral("close"), bars.close.data(), int(bars.close.size()), true);
    }
    // Returns the last value of the first pane that has the series, or -1 when no pane has it or
    // it is empty, so a missing series fails the positive checks.
    double newest(const char *series)
    {
        for (int pane = 0; pane < chart.TechWindows(); ++pane)
            if (const Tbian *values = chart.Engine(pane).FindSeries(QString::fromLatin1(series)); values && values->Count > 0)
                return values->Values[std::size_t(values->Count - 1)];
        return -1;
    }

    std::unique_ptr<TQVChartXMng> tabs;
    TGP chart;
};

TEST_F(EditedIndicators, APreviewShowsAtOnceAndClosingWithoutSavingPutsTheChartBack)
{
    const double before = newest("MA1");
    {
        // The editor is opened with a lowercase name and finds MA, as the name check below
        // expects.
        IndicatorEditor editor(*tabs, chart, QStringLiteral("ma"));
        EXPECT_EQ(editor.Name->text(), QStringLiteral("MA"));
        EXPECT_EQ(editor.Parameters->rowCount(), 4);
        EXPECT_TRUE(editor.CheckNow().isEmpty());
        editor.Formula->setPlainText(QStringLiteral("MA1:MA(CLOSE,M1)*2;"));
        editor.Apply();
        // Apply previews the formula on the chart without saving; the doubled MA1 shows at once.
        EXPECT_NEAR(newest("MA1"), before * 2, 1e-9) << "the edited formula on the chart";
        // With BOLL first, the engine's line numbers count BOLL's formula before MA's. The editor
        // has to map them back to MA's own lines.
        chart.ShownIndicators.prepend(QStringLiteral("BOLL"));  // compiled before MA in the price pane
        editor.Formula->setPlainText(QStringLiteral("MA2:CLOSE;\nMA1:CLOSE+NOSUCH;"));
        editor.CheckNow();
        editor.Apply();
        ASSERT_FALSE(chart.ErrorOfIndicator(QStringLiteral("MA")).isEmpty()) << "the chart's pane says what stopped it";
        // section(':', -1) keeps the text after the last colon, the compiler's message without any
        // prefix, so both places are compared on that message only.
        EXPECT_TRUE(editor.Error->text().contains(chart.ErrorOfIndicator(QStringLiteral("MA")).section(u':', -1)))
            << "and the editor tells it: " << editor.Error->text().toStdString();
        const std::optional<FormulaError> place = chart.ErrorPlaceOfIndicator(QStringLiteral("MA"));
        ASSERT_TRUE(place) << chart.ErrorOfIndicator(QStringLiteral("MA")).toStdString();
        EXPECT_EQ(editor.FaultPlace.x(), 2) << "at the line of MA's own formula, BOLL's lines aside; engine line " << place->line;
        // Closing without saving ends the preview, so once the editor is gone the chart and the
        // user file are as before.
        editor.reject();
    }
    EXPECT_EQ(chart.PreviewIndicator(), nullptr);
    EXPECT_NEAR(newest("MA1"), before, 1e-9) << "back as it was";
    EXPECT_FALSE(QFile::exists(userPath())) << "nothing saved";
}

TEST_F(EditedIndicators, ANewIndicatorWithAMistakeIsToldThenMendedSavedAndRestoredAway)
{
    IndicatorEditor editor(*tabs, chart, QString());
    EXPECT_TRUE(editor.Name->text().isEmpty());
    EXPECT_TRUE(editor.CheckNow().isEmpty());
    // An empty formula gets neither an error nor a message that it compiles.
    EXPECT_TRUE(editor.Error->text().isEmpty()) << "an empty formula is not said to compile";
    editor.Name->setText(QStringLiteral("spread"));
    editor.Parameters->setRowCount(1);
    // The four columns are the parameter's name, lowest, highest and default value; Edited turns
    // the row into the INPUT line checked below.
    const char *parameter[] = {"N", "1", "50", "3"};
    for (int column = 0; column < 4; ++column)
        editor.Parameters->setItem(0, column, new QTableWidgetItem(QString::fromLatin1(parameter[column])));
    editor.Formula->setPlainText(QStringLiteral("A:HIGH;\nS:(HIGH-LOW+;"));
    const QString message = editor.CheckNow();
    EXPECT_FALSE(message.isEmpty());
    // FaultPlace holds the line in x and the column in y, both counted in the editor's own text.
    EXPECT_EQ(editor.FaultPlace.x(), 2) << "marked on the formula's second line";
    EXPECT_GT(editor.FaultPlace.y(), 0);
    EXPECT_EQ(editor.Formula->extraSelections().size(), 1);
    EXPECT_TRUE(editor.Error->text().endsWith(message.section(u':', -1))) << "the compiler's message is shown";
    // The compiler's message carries no line number of its own; the only one shown is the editor's
    // prefix.
    EXPECT_EQ(editor.Error->text().count(QStringLiteral("行")), 1) << "one line number: the editor's";
    EXPECT_TRUE(editor.Error->text().startsWith(QStringLiteral("第 2 行"))) << editor.Error->text().toStdString();
    // A failed save keeps the error and writes no user file.
    EXPECT_FALSE(editor.Save()) << "a formula that does not compile is not saved";
    EXPECT_TRUE(editor.Error->text().startsWith(QStringLiteral("第 2 行"))) << "its fault still shown";
    EXPECT_FALSE(QFile::exists(userPath()));
    const QString typed = editor.Formula->toPlainText();
    // A formula of only blanks is refused with its own message, not a compiler error.
    editor.Formula->setPlainText(QStringLiteral("  \n"));
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(editor.Error->text(), QStringLiteral("指标需要公式。"));
    EXPECT_FALSE(QFile::exists(userPath()));
    editor.Formula->setPlainText(typed);
    // Replaces what was typed before with a formula using an unknown function.
    editor.Formula->setPlainText(QStringLiteral("A:HIGH;\nS:MAA(HIGH,N);"));
    EXPECT_TRUE(editor.CheckNow().contains(QStringLiteral("MAA"))) << "a misspelt function is told before any run";
    EXPECT_EQ(editor.FaultPlace.x(), 2);
    EXPECT_EQ(editor.Error->text().count(QStringLiteral("行")), 1) << editor.Error->text().toStdString();
    editor.Formula->setPlainText(QStringLiteral("S:MA(HIGH-LOW,N);"));
    EXPECT_TRUE(editor.CheckNow().isEmpty());
    // Once the formula compiles, the mark on the faulty line is cleared as well.
    EXPECT_TRUE(editor.Formula->extraSelections().isEmpty()) << "the mark goes with the fault";
    EXPECT_TRUE(editor.Edited().FormulaText().contains(QStringLiteral("N:=INPUT(1,50,3,3);")));
    editor.Apply();
    // Apply stores the name in upper case and adds it to the chart's shown indicators.
    EXPECT_TRUE(chart.ShownIndicators.contains(QStringLiteral("SPREAD")));
    EXPECT_GT(newest("S"), 0);
    ASSERT_TRUE(editor.Save());
    EXPECT_NE(tabs->Indicators.FindByName(QStringLiteral("SPREAD")), nullptr);
    EXPECT_TRUE(editor.RestoreButton->isEnabled());

    TQVChartXMng restarted(install.path());
    ASSERT_NE(restarted.Indicators.FindByName(QStringLiteral("SPREAD")), nullptr) << "back after a restart";
    EXPECT_EQ(restarted.Indicators.FindByName(QStringLiteral("SPREAD"))->Parameters.Count(), 1);

    // SPREAD has no shipped version, so restoring it removes it from the catalogue and there is
    // nothing left to restore.
    editor.Restore();
    EXPECT_EQ(tabs->Indicators.FindByName(QStringLiteral("SPREAD")), nullptr);
    EXPECT_FALSE(editor.RestoreButton->isEnabled());
}

TEST_F(EditedIndicators, TypingANameOffersWhatBeginsWithItDescribedAndTakesTheChosenOne)
{
    // Loads the built language pack; the group names below read in English only while it is
    // loaded.
    const TLanguage english(TLanguage::English, BuiltFile(QStringLiteral("LGpack.lg")));
    ASSERT_TRUE(english.loaded());
    IndicatorEditor editor(*tabs, chart, QString());
    editor.show();
    // The groups read in the language shown; the catalogue keeps its own names.
    EXPECT_EQ(editor.Group->itemText(0), QStringLiteral("Trend indicators"));
    editor.Group->setCurrentIndex(editor.Group->findText(QStringLiteral("Other indicators")));
    // The combo shows translated group names, but the indicator keeps the catalogue's own group
    // name.
    EXPECT_EQ(editor.Edited().GroupName, QStringLiteral("其他指标"));
    editor.Formula->setFocus();
    // Lowercase hh is matched by its start, whatever the case, against the function names. Each
    // entry offered is a name followed by its description.
    QTest::keyClicks(editor.Formula, QStringLiteral("A:hh"));
    QCompleter *completer = editor.Formula->Completer();
    ASSERT_TRUE(completer->popup()->isVisible());
    QStringList offered;
    const QAbstractItemModel *rows = completer->completionModel();
    for (int row = 0; row < rows->rowCount(); ++row)
        offered << rows->index(row, 0).data().toString();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("HHV(X,N)  Highest X over this bar and the N bars before it"),
                                    QStringLiteral("HHVBARS(X,N)  Index of the bar with the highest X of the last N bars (from 0)")}));

    EXPECT_EQ(completer->popup()->currentIndex().row(), 0) << "Enter takes the first unless another is chosen";
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    // Down then Return takes the second entry and inserts only its name. The Return goes to the
    // popup, not to the text.
    EXPECT_EQ(editor.Formula->toPlainText(), QStringLiteral("A:HHVBARS")) << "the name, not the description, no new line";
    EXPECT_FALSE(completer->popup()->isVisible()) << "and the list closed";
    QTest::keyClicks(editor.Formula, QStringLiteral("(C,5);"));
    QTest::keyClick(editor.Formula, Qt::Key_Return);
    QTest::keyClicks(editor.Formula, QStringLiteral("B:qq"));
    EXPECT_FALSE(completer->popup()->isVisible()) << "nothing begins with QQ";
    // With no popup open, Return reaches the text and starts a new line.
    QTest::keyClick(editor.Formula, Qt::Key_Return);
    EXPECT_EQ(editor.Formula->toPlainText(), QStringLiteral("A:HHVBARS(C,5);\nB:qq\n"));
}

TEST_F(EditedIndicators, AnIndicatorOfAGroupOfItsOwnKeepsIt)
{
    int added = 0;
    QString writeError;
    const QByteArray own = "<Indicator><GroupName>我的指标</GroupName><SName>OWN</SName><MainWin>True</MainWin>"
                           "<SProgram>OWN:CLOSE;</SProgram></Indicator>";
    ASSERT_EQ(tabs->ImportFile(file("own.ind", own), [](const QString &) { return false; }, added,
                               writeError).Problem,
              ImportProblem::None);
    IndicatorEditor editor(*tabs, chart, QStringLiteral("own"));
    EXPECT_EQ(editor.Group->currentText(), QStringLiteral("我的指标"));
    EXPECT_EQ(editor.Edited().GroupName, QStringLiteral("我的指标"));
    // The group combo lists its five groups plus the indicator's own group, which the import
    // added.
    EXPECT_EQ(editor.Group->count(), 6) << "the menu's five groups and its own";
}

// Every operation of the workshop in a row leaves the shipped catalogue as it was, byte for byte
// (checked after each, and by the fixture at the end).
TEST_F(EditedIndicators, EveryOperationInARowLeavesTheShippedCatalogueAsItWas)
{
    // Checks the shipped file after each step, so a failure names the step that changed it.
    const auto unchanged = [&](const char *after) { EXPECT_EQ(contentsOf(shippedPath()), shipped) << after; };
    chart.SetIndicatorParameters(QStringLiteral("MA"), {{QStringLiteral("M1"), 7}});
    unchanged("parameters");
    int added = 0;
    QString error;
    tabs->ImportFile(file("mid.ind", kMid + kOwnMa), [](const QString &) { return true; }, added, error);
    unchanged("an import replacing a shipped indicator");
    ASSERT_TRUE(tabs->ExportFile(files.filePath(QStringLiteral("out.ind")), {QStringLiteral("MA"), QStringLiteral("MID")}, error));
    unchanged("an export");
    {
        IndicatorEditor editor(*tabs, chart, QStringLiteral("MACD"));
        editor.Formula->setPlainText(editor.Formula->toPlainText() + QStringLiteral("\nX:1;"));
        editor.Apply();
        unchanged("a preview");
        ASSERT_TRUE(editor.Save());
        unchanged("a save");
        editor.Restore();
        unchanged("a restore");
    }
    // After the import replaced MA, restoring the shipped MA brings its shipped title back without
    // writing to the shipped file.
    ASSERT_TRUE(tabs->RestoreShippedIndicator(QStringLiteral("MA"), error));
    unchanged("the shipped MA restored");
    EXPECT_EQ(tabs->Indicators.FindByName(QStringLiteral("MA"))->STitle, QStringLiteral("均线"));
}

}  // namespace
