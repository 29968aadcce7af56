#pragma once
// The formula language's colours in an editor: function names and data names from the engine's
// function table, colour and line words, numbers, strings, comments and operators. Words are
// looked up in one table, not matched by a pattern each. GUI thread only.

#include <QHash>
#include <QStringList>
#include <QStandardItemModel>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <array>
#include <vector>

enum class FormulaWord { Plain, Function, Data, Style, Number, Text, Comment, Operator };

// What each word of the language is, by its upper-case spelling.
class FormulaWords {
public:
    // From the engines' built-in function table (functions have a handler, data names none) and the
    // painter's colour and line words.
    static const FormulaWords &Language();

    FormulaWord KindOf(const QString &word) const;
    // The function and data names, for completion: "MA", "CLOSE", ...
    const QStringList &Names() const { return m_names; }

private:
    QHash<QString, FormulaWord> m_kinds;
    QStringList m_names;
};

// The editor's completions, one row a function or data name in alphabetical order: the name under
// kCompletionNameRole (what is matched and inserted), shown as "MA(X,N)  description", the
// description also as the row's tip. Descriptions in the language in use; without a language
// pack the signature shows alone.
constexpr int kCompletionNameRole = Qt::UserRole;
QStandardItemModel *MakeFormulaCompletions(QObject *parent);

// The kinds of a line's characters, one a character: what the highlighter colours.
std::vector<FormulaWord> ClassifyFormulaLine(const QString &line, const FormulaWords &words);

class FormulaHighlighter : public QSyntaxHighlighter {
public:
    explicit FormulaHighlighter(QTextDocument *document);
    const QTextCharFormat &FormatOf(FormulaWord kind) const { return m_formats[std::size_t(kind)]; }

protected:
    void highlightBlock(const QString &text) override;

private:
    std::array<QTextCharFormat, 8> m_formats;
};
