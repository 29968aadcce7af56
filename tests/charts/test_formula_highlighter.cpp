// The formula editor's colours: which words of a sample text get which kind, from one table of
// the engine's functions and data names and the painter's colour and line words.

#include "charts/ui/FormulaHighlighter.h"
#include "formula/FunctionGuide.h"
#include "shell/ULanguage.h"
#include "tests/support/TestPaths.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The kind of the first character of `part` in `line`.
FormulaWord kindAt(const QString &line, const QString &part, qsizetype from = 0)
{
    // Classifies the whole line anew on every call; the result holds one kind per character, so
    // the position where `part` is found picks the kind of its first character.
    const std::vector<FormulaWord> kinds = ClassifyFormulaLine(line, FormulaWords::Language());
    const qsizetype at = line.indexOf(part, from);
    EXPECT_GE(at, 0) << part.toStdString();
    // A part that is not found has already failed the check above and yields Plain, so the vector
    // is never indexed with -1.
    return at < 0 ? FormulaWord::Plain : kinds[std::size_t(at)];
}

TEST(FormulaHighlighter, EachWordOfASampleGetsItsKind)
{
    // Ma1 and M1 are expected Plain while ma( is a Function, so words are judged whole; lower-case
    // ma and close are still recognised, though the completion names checked in the next test are
    // upper case.
    const QString line = QStringLiteral("Ma1:ma(close,M1),colorred,LINETHICK2; {a note} ret:='text'+3.25;");
    struct Case {
        const char *part;
        FormulaWord kind;
    };
    const Case cases[] = {
        {"Ma1", FormulaWord::Plain},      {"ma(", FormulaWord::Function},       {"close", FormulaWord::Data},
        {"M1", FormulaWord::Plain},       {"colorred", FormulaWord::Style},     {"LINETHICK2", FormulaWord::Style},
        {"{a note}", FormulaWord::Comment}, {"note", FormulaWord::Comment},     {"'text'", FormulaWord::Text},
        {"3.25", FormulaWord::Number},    {"+", FormulaWord::Operator},         {":=", FormulaWord::Operator},
    };
    // Each part is searched from position 0, so its first occurrence decides: note is checked
    // inside the braces, and + right after the quoted text.
    for (const Case &c : cases)
        EXPECT_EQ(kindAt(line, QString::fromUtf8(c.part)), c.kind) << c.part;
    // The first close starts at 7, the semicolon that ends the # statement is at 12, and the
    // second close starts at 15.
    const QString commented = QStringLiteral("#note: close;A:close;");
    EXPECT_EQ(kindAt(commented, QStringLiteral("close")), FormulaWord::Comment) << "a statement starting with #";
    // Searching from 10 skips the first close and finds the one at 15, so the # comment reaches
    // only to the end of its own statement.
    EXPECT_EQ(kindAt(commented, QStringLiteral("close"), 10), FormulaWord::Data) << "the next statement";
}

TEST(FormulaHighlighter, TheCompletionListHoldsFunctionsAndDataNamesAndTheEditorShowsTheColours)
{
    const QStringList &names = FormulaWords::Language().Names();
    for (const char *name : {"MA", "EMA", "REF", "CLOSE", "HIGH"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // std::is_sorted compares with QString's operator<, which orders by character codes, so the
    // order is case-sensitive.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));

    QPlainTextEdit editor;
    // The highlighter is attached before the text is set; the formats checked below are read back
    // from the first block's layout.
    FormulaHighlighter highlighter(editor.document());
    editor.setPlainText(QStringLiteral("A:MA(CLOSE,5);"));
    const QList<QTextLayout::FormatRange> ranges = editor.document()->firstBlock().layout()->formats();
    // Returns the format of the range that covers `position`, or a default QTextCharFormat when
    // none does, which then equals no kind's format.
    const auto formatAt = [&](int position) {
        for (const QTextLayout::FormatRange &range : ranges)
            if (position >= range.start && position < range.start + range.length)
                return range.format;
        return QTextCharFormat();
    };
    // In "A:MA(CLOSE,5);" MA starts at 2, CLOSE at 5 and the number 5 sits at 11.
    EXPECT_EQ(formatAt(2), highlighter.FormatOf(FormulaWord::Function)) << "MA";
    EXPECT_EQ(formatAt(5), highlighter.FormatOf(FormulaWord::Data)) << "CLOSE";
    EXPECT_EQ(formatAt(11), highlighter.FormatOf(FormulaWord::Number)) << "5";
}

// The row of `name` in the completions.
QStandardItem *completionOf(const QStandardItemModel &model, const QString &name)
{
    // Rows are matched on kCompletionNameRole, not on the shown text, which also carries the
    // signature and description; nullptr when no row has the name.
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.item(row)->data(kCompletionNameRole).toString() == name)
            return model.item(row);
    return nullptr;
}

TEST(FormulaCompletions, ShowEachFunctionWithItsArgumentsAndDescriptionInTheLanguageInUse)
{
    TLanguage english(TLanguage::English, BuiltFile(QStringLiteral("LGpack.lg")));
    ASSERT_TRUE(english.loaded());
    QStandardItemModel *model = MakeFormulaCompletions(nullptr);
    // The raw model is owned at once, so it is deleted even when an ASSERT below returns early.
    const std::unique_ptr<QStandardItemModel> owned(model);
    // One row per completion name, no more and no fewer.
    ASSERT_EQ(model->rowCount(), FormulaWords::Language().Names().size());
    struct Case {
        const char *name;
        const char *shown;
    };
    // The shown text is the signature, two spaces and the description; a data name such as CLOSE
    // has no argument list.
    const Case cases[] = {
        {"MA", "MA(X,N)  Simple moving average of X over N bars"},
        {"SMA", "SMA(X,N,M)  Smoothed moving average of X over N bars, weight M"},
        {"CROSS", "CROSS(A,B)  1 where A crosses above B"},
        {"CLOSE", "CLOSE  The bar's close"},
    };
    for (const Case &c : cases) {
        const QStandardItem *row = completionOf(*model, QString::fromLatin1(c.name));
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(row->text(), QString::fromUtf8(c.shown));
        // The tooltip must be a tail of the shown text, for instance the description alone.
        EXPECT_TRUE(QString::fromUtf8(c.shown).endsWith(row->toolTip())) << c.name;
    }

    // The language change is followed by CacheTexts before a new model is built; only that new
    // model is expected to carry the Chinese description.
    english.SetLanguage(TLanguage::SimplifiedChinese);
    english.CacheTexts();
    const std::unique_ptr<QStandardItemModel> chinese(MakeFormulaCompletions(nullptr));
    EXPECT_EQ(completionOf(*chinese, QStringLiteral("MA"))->text(), QStringLiteral("MA(X,N)  X 的 N 周期简单移动平均"));
}

// Every description is in the shipped pack in each of its languages.
TEST(FormulaCompletions, TheLanguagePackDescribesEveryNameInEveryLanguage)
{
    TLanguage pack(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
    ASSERT_TRUE(pack.loaded());
    // Every FunctionGuide entry is checked in each of the three languages, and a failure names the
    // entry and the language number that lacks text.
    for (const int language : {TLanguage::SimplifiedChinese, TLanguage::TraditionalChinese, TLanguage::English}) {
        pack.SetLanguage(language);
        for (const FunctionGuideEntry &entry : FunctionGuide())
            EXPECT_FALSE(pack.GetText(entry.description).isEmpty()) << entry.name << " in language " << language;
    }
}

TEST(FormulaCompletions, WithoutALanguagePackShowTheSignatureAlone)
{
    // No TLanguage object exists in this test, and the shown text is the signature alone: HHV with
    // its arguments, HIGH bare since it takes none.
    const std::unique_ptr<QStandardItemModel> model(MakeFormulaCompletions(nullptr));
    EXPECT_EQ(completionOf(*model, QStringLiteral("HHV"))->text(), QStringLiteral("HHV(X,N)"));
    EXPECT_EQ(completionOf(*model, QStringLiteral("HIGH"))->text(), QStringLiteral("HIGH"));
}

}  // namespace
