#pragma once
// Compiles formula source text, text to text, into lines of at most one call or one operator
// each: innermost calls and groups become temporaries, operator chains are reduced by
// precedence into further temporaries. Each temporary is defined before the line using it.

#include <QString>
#include <QStringList>

#include <functional>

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

    // A source line as the compiler reads it: "and"/"or" forms rewritten, blanks removed and
    // letters upper-cased outside quotes.
    static QString NormalisedLine(const QString &line);

private:
    struct Reduction;

    bool reduceInnermost(Reduction &state, QStringList &compiled);
    bool replaceOperatorArguments(Reduction &state, bool startsExpression, QString &callText, QStringList &compiled);
    QString temporaryFor(const QString &definition, const QString &prefix, Reduction &state,
                         QStringList &compiled, bool &ok);
    void failUnknownFunction(int lineIndex, const QString &name);

    FunctionKnown m_functionKnown;
    FormulaMessages *m_messages;
    QString m_lastError;
};
