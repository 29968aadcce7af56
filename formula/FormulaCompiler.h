#pragma once
// Compiles formula source text, text to text, into lines of at most one call or one operator
// each: innermost calls and groups become temporaries, operator chains are reduced by
// precedence into further temporaries. Each temporary is defined before the line using it.

#include "formula/FormulaError.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class FormulaMessages;

class FormulaCompiler {
public:
    using FunctionKnown = std::function<bool(const QString &name)>;

    FormulaCompiler(FunctionKnown functionKnown, FormulaMessages *messages);

    // Empties `compiled` and the error first; stops at the first failing statement.
    bool CompileLines(const QStringList &sourceLines, QStringList &compiled);
    bool CompileStatement(const QString &statement, int lineIndex, QStringList &compiled);
    bool CompileExpression(const QString &text, const QString &attributes, int lineIndex, QStringList &compiled);
    const QString &LastError() const { return m_lastError; }
    // The error that stopped the last CompileLines with its place in the source, or none.
    const std::optional<FormulaError> &Error() const { return m_error; }
    // Where each compiled line of the last CompileLines came from: its statement's line and position.
    const std::vector<FormulaError> &Places() const { return m_places; }

    // A source line as the compiler reads it: "and"/"or" forms rewritten, blanks removed and
    // letters upper-cased outside quotes.
    static QString NormalisedLine(const QString &line);

private:
    struct Reduction;
    struct Normalised {
        QString text;
        std::vector<int> columns;  // per character of the text, its column in the source line (from 0)
    };

    static Normalised normalise(const QString &line);
    // Records the error at this offset in the statement being compiled.
    void failAt(qsizetype offset, const QString &message);
    int sourceColumn(qsizetype offset) const;

    bool reduceInnermost(Reduction &state, QStringList &compiled);
    bool replaceOperatorArguments(Reduction &state, bool startsExpression, QString &callText, QStringList &compiled);
    QString temporaryFor(const QString &definition, const QString &prefix, Reduction &state,
                         QStringList &compiled, bool &ok);
    void failUnknownFunction(int lineIndex, const QString &name);

    FunctionKnown m_functionKnown;
    FormulaMessages *m_messages;
    QString m_lastError;
    std::optional<FormulaError> m_error;
    std::vector<FormulaError> m_places;
    // The statement being compiled: its text, its line, and where it starts in the normalised line.
    QString m_statement;
    int m_lineIndex = 0;
    qsizetype m_statementStart = 0;
    std::vector<int> m_columns;
};
