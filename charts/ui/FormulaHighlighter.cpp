/*
 * Colours formula text by the kind of each word and supplies names for completion. Language builds
 * one shared table on first use, and KindOf answers from it. ClassifyFormulaLine calls KindOf to
 * give every character of a line a kind, and highlightBlock turns runs of equal kind into formats.
 * MakeFormulaCompletions lists the table's names with signatures from the function guide. Each
 * line is classified on its own, and no state is carried from one block to the next.
 */
#include "charts/ui/FormulaHighlighter.h"

#include "formula/BuiltinFunctions.h"
#include "formula/FunctionGuide.h"
#include "formula/PaneStyle.h"
#include "shell/ULanguage.h"

#include <QFont>

const FormulaWords &FormulaWords::Language()
{
    // The static local is built once, on the first call, and every later call returns the same
    // table.
    static const FormulaWords words = [] {
        FormulaWords made;
        for (const BuiltinFunction &function : BuiltinFunctions()) {
            const QString upper = QString::fromLatin1(function.name).toUpper();
            made.m_kinds.insert(upper, function.handler ? FormulaWord::Function : FormulaWord::Data);
            made.m_names << upper;
        }
        // These are inserted after the functions, so a style word that is also a function name is
        // stored as Style. It still stays out of m_names, which only the loop above fills.
        for (const QString &word : ColourAndStyleWords())
            made.m_kinds.insert(word, FormulaWord::Style);
        made.m_names.sort();
        return made;
    }();
    return words;
}

FormulaWord FormulaWords::KindOf(const QString &word) const
{
    const QString upper = word.toUpper();
    // For example, "linethick2" is upper-cased to "LINETHICK2", misses the table, and is classed
    // as Style by the prefix test below.
    if (const auto found = m_kinds.constFind(upper); found != m_kinds.cend())
        return *found;
    // Line attributes with a number ("LINETHICK2") and colours the painter reads by prefix.
    if (upper.startsWith(QLatin1String("LINETHICK")) || upper.startsWith(QLatin1String("COLOR")))
        return FormulaWord::Style;
    return FormulaWord::Plain;
}

QStandardItemModel *MakeFormulaCompletions(QObject *parent)
{
    auto *model = new QStandardItemModel(parent);
    for (const QString &name : FormulaWords::Language().Names()) {
        auto *row = new QStandardItem;
        row->setData(name, kCompletionNameRole);
        QString shown = name;
        // Without a guide entry the row shows the bare name. With an entry but an empty
        // description, it shows the signature alone and has no tooltip.
        if (const FunctionGuideEntry *guide = FindFunctionGuide(name)) {
            const QString description = LanguageText(guide->description);
            shown = FunctionSignature(*guide);
            if (!description.isEmpty()) {
                shown += QStringLiteral("  ") + description;
                row->setToolTip(description);
            }
        }
        row->setText(shown);
        row->setEditable(false);
        model->appendRow(row);
    }
    return model;
}

namespace {

bool isWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isOperator(QChar c)
{
    return QStringView(u"+-*/<>=&|^:,();!").contains(c);
}

}  // namespace

std::vector<FormulaWord> ClassifyFormulaLine(const QString &line, const FormulaWords &words)
{
    std::vector<FormulaWord> kinds(std::size_t(line.size()), FormulaWord::Plain);
    // Fills the half-open range [from, to) of the kinds with one kind.
    const auto mark = [&](qsizetype from, qsizetype to, FormulaWord kind) {
        std::fill(kinds.begin() + from, kinds.begin() + to, kind);
    };
    bool statementStart = true;  // a statement beginning with '#' or '*' is a comment up to its ';'
    for (qsizetype i = 0; i < line.size();) {
        const QChar c = line.at(i);
        qsizetype end = i + 1;
        if (c.isSpace()) {
            i = end;
            continue;
        }
        if (c == u'{') {
            end = line.indexOf(u'}', i);
            // An unclosed brace makes the rest of the line a comment; a closed one includes its
            // '}'.
            end = end < 0 ? line.size() : end + 1;
            mark(i, end, FormulaWord::Comment);
        } else if (statementStart && (c == u'#' || c == u'*')) {
            end = line.indexOf(u';', i);
            end = end < 0 ? line.size() : end + 1;
            mark(i, end, FormulaWord::Comment);
        } else if (c == u'\'' || c == u'"') {
            end = line.indexOf(c, i + 1);
            end = end < 0 ? line.size() : end + 1;
            mark(i, end, FormulaWord::Text);
        } else if (c.isDigit() || (c == u'.' && i + 1 < line.size() && line.at(i + 1).isDigit())) {
            while (end < line.size() && (line.at(end).isDigit() || line.at(end) == u'.'))
                ++end;
            mark(i, end, FormulaWord::Number);
        } else if (isWordStart(c)) {
            // Digits after the first letter stay in the word, so "MA5" is looked up whole.
            while (end < line.size() && (isWordStart(line.at(end)) || line.at(end).isDigit()))
                ++end;
            mark(i, end, words.KindOf(line.mid(i, end - i)));
        } else if (isOperator(c)) {
            mark(i, end, FormulaWord::Operator);
        }
        // Whitespace returns early above and so leaves this flag alone. In "A; #note;" the '#'
        // after the space still starts a comment.
        statementStart = c == u';';
        i = end;
    }
    return kinds;
}

FormulaHighlighter::FormulaHighlighter(QTextDocument *document)
    : QSyntaxHighlighter(document)
{
    // Plain keeps a default format, and highlightBlock never applies it.
    const auto format = [this](FormulaWord kind, QColor colour, bool bold = false, bool italic = false) {
        QTextCharFormat &made = m_formats[std::size_t(kind)];
        made.setForeground(colour);
        if (bold)
            made.setFontWeight(QFont::Bold);
        made.setFontItalic(italic);
    };
    format(FormulaWord::Function, QColor(0, 0, 200), true);
    format(FormulaWord::Data, QColor(0, 128, 128), true);
    format(FormulaWord::Style, QColor(160, 0, 160));
    format(FormulaWord::Number, QColor(170, 0, 0));
    format(FormulaWord::Text, QColor(0, 128, 0));
    format(FormulaWord::Comment, QColor(128, 128, 128), false, true);
    format(FormulaWord::Operator, QColor(150, 100, 0));
}

void FormulaHighlighter::highlightBlock(const QString &text)
{
    const std::vector<FormulaWord> kinds = ClassifyFormulaLine(text, FormulaWords::Language());
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start + 1;
        // Equal kinds are grouped into runs, so a three-letter function name costs one setFormat
        // call over three characters instead of three calls.
        while (end < text.size() && kinds[std::size_t(end)] == kinds[std::size_t(start)])
            ++end;
        if (kinds[std::size_t(start)] != FormulaWord::Plain)
            setFormat(int(start), int(end - start), m_formats[std::size_t(kinds[std::size_t(start)])]);
        start = end;
    }
}
