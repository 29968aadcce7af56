// Indicators written in the catalogue's format and read back as the catalogue reads them, a
// user's catalogue laid over the shipped one, and the files an import refuses.

#include "formula/CatalogueFile.h"
#include "formula/FormulaMessages.h"
#include "formula/TGS.h"
#include "formula/TIndicators.h"
#include "tests/support/TestPaths.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An unreadable file hashes to an empty array, which can never equal a real SHA-256 digest of 32
// bytes, so a shipped file that disappears during a test fails the TearDown check.
QByteArray digestOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// The compiler's first message for a formula text, empty when it compiles.
QString compileError(const QString &formula)
{
    // Keeps only the first text shown, so later messages from the same compile leave it unchanged.
    struct Said : FormulaMessages {
        void ShowMessage(const QString &text) override { first = first.isEmpty() ? text : first; }
        QString first;
    } said;
    TGS engine;
    engine.SetMessages(&said);
    if (engine.CompileText(formula))
        return {};
    // When the compile failed without showing anything, the engine's LastError text stands in as
    // the reason.
    return said.first.isEmpty() ? engine.LastError() : said.first;
}

// Each test gets its own temporary directory and a catalogue loaded from the built Chart.ind;
// TearDown hashes that file again, so a test that wrote into the shipped catalogue instead of its
// directory fails.
class CatalogueFile : public testing::Test {
protected:
    void SetUp() override
    {
        // The digest is taken before loading, so TearDown compares against the file as it was
        // before the test ran.
        shippedDigest = digestOf(BuiltFile(QStringLiteral("Chart.ind")));
        shipped.LoadFromFile(BuiltFile(QStringLiteral("Chart.ind")));
        // At least 21 indicators are required, so a truncated or empty shipped file cannot let the
        // round-trip loops pass over nothing.
        ASSERT_GT(shipped.Count(), 20);
    }
    void TearDown() override { EXPECT_EQ(digestOf(BuiltFile(QStringLiteral("Chart.ind"))), shippedDigest); }
    // The QFile closes, and so flushes, when it goes out of scope at the return, before the caller
    // reads the path; a failed open is recorded but the path is still returned.
    QString write(const QString &name, const QByteArray &text)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    QTemporaryDir dir;
    QByteArray shippedDigest;
    TIndicators shipped;
};

// Every shipped indicator is written to one file in catalogue order, so each one read back is
// compared by position: formula text, every property the original names, and its series titles.
TEST_F(CatalogueFile, EveryShippedIndicatorWrittenReadsBackTheSame)
{
    std::vector<const TIndicator *> all;
    for (int i = 0; i < shipped.Count(); ++i)
        all.push_back(&shipped.ItemAt(i));
    const QString path = dir.filePath(QStringLiteral("UserChart.ind"));
    QString error;
    ASSERT_TRUE(WriteCatalogue(path, all, error)) << error.toStdString();
    TIndicators read;
    read.LoadFromFile(path);
    EXPECT_TRUE(read.LoadMessages().isEmpty()) << read.LoadMessages().join(u';').toStdString();
    // The loop below indexes both catalogues by position, so the counts must match first.
    ASSERT_EQ(read.Count(), shipped.Count());
    for (int i = 0; i < shipped.Count(); ++i) {
        const TIndicator &before = shipped.ItemAt(i);
        const TIndicator &after = read.ItemAt(i);
        EXPECT_EQ(after.FormulaText(), before.FormulaText()) << before.SName.toStdString();
        for (const QString &property : before.PropertyNames())
            EXPECT_EQ(after.Property(property), before.Property(property)) << before.SName.toStdString() << " " << property.toStdString();
        ASSERT_EQ(after.Serieses.Count(), before.Serieses.Count());
        for (int s = 0; s < before.Serieses.Count(); ++s)
            EXPECT_EQ(after.Serieses.ItemAt(s).STitle, before.Serieses.ItemAt(s).STitle);
    }

    // A parent directory that does not exist makes the write fail and fill the error text.
    EXPECT_FALSE(WriteCatalogue(dir.filePath(QStringLiteral("missing/UserChart.ind")), all, error));
    EXPECT_FALSE(error.isEmpty());
}

// The user's MA is named in lower case, yet it replaces the shipped MA, so the name match ignores
// case; the returned list names only replaced indicators, here "ma", while MID is appended and
// raises the count by one.
TEST_F(CatalogueFile, AUsersIndicatorReplacesTheShippedOneOfItsNameOrJoinsTheCatalogue)
{
    TIndicators user;
    TIndicator &ownMa = static_cast<TIndicator &>(user.Add());
    // Assign copies the shipped MA first, so the replacement keeps its four parameters while its
    // program changes.
    ownMa.Assign(*shipped.FindByName(QStringLiteral("MA")));
    ownMa.SName = QStringLiteral("ma");
    ownMa.SProgram = QStringLiteral("MA1:MA(CLOSE,M1);");
    TIndicator &added = static_cast<TIndicator &>(user.Add());
    added.SName = QStringLiteral("MID");
    added.MainWin = true;
    added.SProgram = QStringLiteral("MID:(HIGH+LOW)/2;");
    const int count = shipped.Count();
    EXPECT_EQ(LayUserCatalogue(shipped, user), QStringList{QStringLiteral("ma")});
    EXPECT_EQ(shipped.Count(), count + 1);
    EXPECT_EQ(shipped.FindByName(QStringLiteral("MA"))->SProgram, QStringLiteral("MA1:MA(CLOSE,M1);"));
    EXPECT_EQ(shipped.FindByName(QStringLiteral("MA"))->Parameters.Count(), 4) << "with its parameters";
    EXPECT_EQ(shipped.FindByName(QStringLiteral("MID"))->SProgram, QStringLiteral("MID:(HIGH+LOW)/2;"));
}

TEST_F(CatalogueFile, AnImportIsRefusedWithItsReason)
{
    // Header and footer wrap each body: broken drops the closing tags, empty has no Indicator,
    // unnamed has a blank name, and faulty has a parenthesis left open.
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Catalogue><ChartIndicators>";
    const QByteArray footer = "</ChartIndicators></Catalogue>";
    struct Case {
        const char *name;
        QByteArray text;
        ImportProblem problem;
    };
    const Case cases[] = {
        {"good.ind", header + "<Indicator><SName>MID</SName><SProgram>MID:(HIGH+LOW)/2;</SProgram></Indicator>" + footer,
         ImportProblem::None},
        {"broken.ind", header + "<Indicator><SName>MID</SName>", ImportProblem::NotACatalogue},
        {"empty.ind", header + footer, ImportProblem::NoIndicator},
        {"unnamed.ind", header + "<Indicator><SName> </SName><SProgram>A:CLOSE;</SProgram></Indicator>" + footer,
         ImportProblem::Unnamed},
        {"faulty.ind", header + "<Indicator><SName>BAD</SName><SProgram>A:(CLOSE+;</SProgram></Indicator>" + footer,
         ImportProblem::DoesNotCompile},
    };
    for (const Case &c : cases) {
        const QString path = write(QString::fromLatin1(c.name), c.text);
        TIndicators imported;
        imported.LoadFromFile(path);
        const ImportCheck check = CheckImport(imported, path, compileError);
        EXPECT_EQ(check.Problem, c.problem) << c.name << ": " << check.Detail.toStdString();
        // For a compile failure, the detail begins with the indicator's name and a colon, here
        // "BAD: ", followed by compileError's text.
        if (c.problem == ImportProblem::DoesNotCompile) {
            EXPECT_TRUE(check.Detail.startsWith(QStringLiteral("BAD: "))) << check.Detail.toStdString();
        }
    }
    // The empty catalogue matches empty.ind except that its path was never written, so Unreadable
    // rather than NoIndicator depends on the file being absent.
    TIndicators none;
    EXPECT_EQ(CheckImport(none, dir.filePath(QStringLiteral("nothing.ind")), compileError).Problem, ImportProblem::Unreadable);
}

}  // namespace
