/*
 * Compiles formula source lines into a flat list of simple statements, each holding at most one
 * call or one binary operator, with temporary names for the parts. CompileLines normalises each
 * non-comment line: it rewrites and/or forms, removes blanks, upper-cases letters outside quotes
 * and keeps a map back to the source columns. It then splits the line on ";" and passes each
 * statement to CompileStatement. There the first quoted part is masked and the head and attributes
 * are set apart. reduceInnermost then replaces each innermost bracket group by a temporary.
 * Finally CompileExpression splits the remaining operator chains into "@_" temporaries pass by
 * pass. Errors go through failAt, which turns a statement offset into a source line and column;
 * m_places keeps one source place per compiled line.
 */
#include "formula/FormulaCompiler.h"

#include "formula/FormulaMessages.h"
#include "formula/FormulaText.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

using namespace formulatext;

namespace {

// Statements past the hundredth on one source line are not compiled.
constexpr int kMaxStatementsPerLine = 100;
// A call whose arguments hold operators keeps at most its first 101 argument fields.
constexpr int kMaxArgumentsSplit = 101;
// Stands in for the quoted part while brackets and operators are scanned, so quoted text is never
// read as syntax.
const QString kQuotePlaceholder = QStringLiteral("@@@@_s");

QString lineText(int lineIndex)
{
    // Messages number lines from 1.
    return QString::number(lineIndex + 1);
}

QString bracketError(int lineIndex)
{
    return QStringLiteral("第 ") + lineText(lineIndex) + QStringLiteral(" 行:") + QStringLiteral("括号不配匹");
}

bool isCommentOrEmpty(const QString &trimmed)
{
    // Tested on the raw trimmed text, before normalisation.
    return trimmed.isEmpty() || trimmed.startsWith(u'*') || trimmed.startsWith(u'#');
}

bool isUpperLetter(QChar c)
{
    // ASCII A to Z only; normalised text has its function names in this range.
    return c >= u'A' && c <= u'Z';
}

// The first bracket without its pair, outside quotes: a ")" with no "(" open before it, else the
// last "(" left open.
qsizetype unmatchedBracket(const QString &statement)
{
    std::vector<qsizetype> open;
    bool quoted = false;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (c == u'\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'(')
            open.push_back(i);
        else if (c == u')' && open.empty())
            return i;
        else if (c == u')')
            open.pop_back();
    }
    // Returns 0 when everything pairs up. "A(B))" gives 4, the second ")", and "MA(C,(5" gives 5,
    // the "(" still open.
    return open.empty() ? 0 : open.back();
}

// Where a call of `function` starts: its name right before a "(", outside quotes.
qsizetype callStart(const QString &statement, const QString &function)
{
    const QString call = function + u'(';
    bool quoted = false;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        if (statement.at(i) == u'\'')
            quoted = !quoted;
        // The character before must not be an upper-case letter, so looking for "MA" does not
        // match inside "EMA(". Returns 0 when no call is found.
        if (!quoted && QStringView(statement).mid(i).startsWith(call) && (i == 0 || !isUpperLetter(statement.at(i - 1))))
            return i;
    }
    return 0;
}

// The first operator with no operand after it: followed by the end, a "," or a ")".
qsizetype danglingOperator(const QString &statement)
{
    bool quoted = false;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || !IsOperatorChar(c))
            continue;
        qsizetype next = i + 1;
        // "<=" and ">=" are read as one operator.
        if ((c == u'<' || c == u'>') && next < statement.size() && statement.at(next) == u'=')
            ++next;
        if (next == statement.size() || statement.at(next) == u',' || statement.at(next) == u')')
            return i;
    }
    return statement.size();
}

// The head of a statement: an "=" counts only when a "(" follows it.
int statementHeadLength(const QString &statement)
{
    // An ":" or ":=" head always counts. An "=" counts only when a "(" follows it, so "X=MA(C,5)"
    // has head "X=" (length 2), while "A=B", with no "(" at all, or "MA(C,5)=X" is a whole
    // comparison with no head.
    const Assignment assignment = FindAssignment(statement);
    if (assignment.position < 0)
        return 0;
    if (statement.at(assignment.position) == u'=') {
        const qsizetype firstParen = statement.indexOf(u'(');
        if (firstParen < assignment.position)
            return 0;
    }
    return assignment.position + assignment.length;
}

bool bracketsBalance(const QString &expression)
{
    int open = 0;
    int close = 0;
    bool quoted = false;
    for (const QChar c : expression) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && c == u'(')
            ++open;
        else if (!quoted && c == u')')
            ++close;
    }
    // Counts only: ")(" passes here, and reduceInnermost then fails on it because no "(" comes
    // before the ")".
    return open == close;
}

// Operands and operators in turn; a "-" after an operator is the sign of the next operand.
QStringList tokens(const QString &expression)
{
    QStringList result;
    QString operand;
    bool quoted = false;
    bool afterOperator = false;
    for (qsizetype i = 0; i < expression.size(); ++i) {
        const QChar c = expression.at(i);
        if (c == u'\'')
            quoted = !quoted;
        // Quote characters stay in the operand. "A*-B+C" gives "A","*","-B","+","C", while a
        // leading "-" has no operator before it, so "-A" gives "","-","A".
        if (quoted || c == u'\'' || !IsOperatorChar(c) || (c == u'-' && afterOperator)) {
            operand += c;
            afterOperator = false;
            continue;
        }
        result << operand;
        operand.clear();
        const bool twoCharacters = (c == u'<' || c == u'>') && i + 1 < expression.size()
            && expression.at(i + 1) == u'=';
        result << (twoCharacters ? expression.mid(i++, 2) : QString(c));
        afterOperator = true;
    }
    // An empty operand at the end is not pushed, so "A+B+" gives four parts, and that even count
    // is what CompileExpression reports.
    if (!operand.isEmpty())
        result << operand;
    return result;
}

QString temporaryName(const QString &prefix, int lineIndex, qsizetype compiledCount)
{
    // For example, prefix "@_" on line index 2 with 7 lines compiled gives "@_2_7".
    return prefix + QString::number(lineIndex) + u'_' + QString::number(compiledCount);
}

bool isTemporaryName(const QString &name)
{
    return name.startsWith(QStringLiteral("@_")) || name.startsWith(QStringLiteral("L_"));
}

// The temporary already defined as exactly `definition`, if any.
QString existingTemporary(const QStringList &compiled, const QString &definition)
{
    for (const QString &line : compiled) {
        const qsizetype assign = line.indexOf(QStringLiteral(":="));
        // Only ":=" lines whose head has a temporary prefix are reused, so a definition such as
        // "MA(C,5)" met twice is compiled once.
        if (assign > 0 && line.mid(assign + 2) == definition && isTemporaryName(line.left(assign)))
            return line.left(assign);
    }
    return {};
}

}  // namespace

// Shared state while one statement's bracket groups are reduced. expression shrinks as groups
// become temporaries, hasHead decides between the "L_" and "@_" prefixes, and done ends the loop
// early.
struct FormulaCompiler::Reduction {
    QString expression;
    int lineIndex = 0;
    bool hasHead = false;
    bool done = false;
};

// functionKnown decides which call names are accepted; messages may be null, and then no message
// is shown.
FormulaCompiler::FormulaCompiler(FunctionKnown functionKnown, FormulaMessages *messages)
    : m_functionKnown(std::move(functionKnown))
    , m_messages(messages)
{
}

QString FormulaCompiler::NormalisedLine(const QString &line)
{
    return normalise(line).text;
}

namespace {

// Replaces every `from` (any case) by `to` and keeps each character's source column: "&" and "|"
// take the column of the word they stand for, brackets their own.
void replaceKeepingColumns(QString &text, std::vector<int> &columns, const QString &from, const QString &to)
{
    // The search resumes after the inserted text, so a replacement is never scanned again;
    // matching ignores case, so "AND" is rewritten too.
    for (qsizetype at = text.indexOf(from, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(from, at + to.size(), Qt::CaseInsensitive)) {
        std::vector<int> replaced;
        for (const QChar c : to) {
            // Brackets keep their own column, while "&" or "|" take the column of the word's first
            // letter. In " and " to "&", the "&" gets the column of the "a".
            const auto word = std::find_if(from.cbegin(), from.cend(), [](QChar f) { return f.isLetter(); });
            const qsizetype source = c == u'&' || c == u'|' ? word - from.cbegin() : from.indexOf(c);
            replaced.push_back(columns[std::size_t(at + source)]);
        }
        // The column map is edited along with the text, so both stay the same length.
        text.replace(at, from.size(), to);
        columns.erase(columns.begin() + at, columns.begin() + at + from.size());
        columns.insert(columns.begin() + at, replaced.begin(), replaced.end());
    }
}

}  // namespace

// "and"/"or" forms rewritten, blanks removed and letters upper-cased outside quotes, with the
// source column of every character left and of the line's end.
FormulaCompiler::Normalised FormulaCompiler::normalise(const QString &line)
{
    static const std::array<std::pair<QString, QString>, 6> kAndOrForms = {{
        {QStringLiteral(")and "), QStringLiteral(")&")},
        {QStringLiteral(")and( "), QStringLiteral(")&(")},
        {QStringLiteral(" and "), QStringLiteral("&")},
        {QStringLiteral(")or "), QStringLiteral(")|")},
        {QStringLiteral(")or("), QStringLiteral(")|(")},
        {QStringLiteral(" or "), QStringLiteral("|")},
    }};
    QString rewritten = line;
    std::vector<int> rewrittenColumns(std::size_t(line.size()));
    std::iota(rewrittenColumns.begin(), rewrittenColumns.end(), 0);
    for (const auto &[from, to] : kAndOrForms)
        replaceKeepingColumns(rewritten, rewrittenColumns, from, to);

    Normalised result;
    result.text.reserve(rewritten.size());
    bool quoted = false;
    for (qsizetype i = 0; i < rewritten.size(); ++i) {
        const QChar c = rewritten.at(i);
        if (c == u'\'')
            quoted = !quoted;
        // Blanks and tabs outside quotes are dropped; quote characters themselves are kept.
        if (!quoted && c != u'\'' && (c == u' ' || c == u'\t'))
            continue;
        const bool upper = !quoted && c != u'\'' && c >= u'a' && c <= u'z';
        // Only ASCII a to z are upper-cased; every other character is kept as it is.
        result.text += upper ? QChar(c.unicode() - 'a' + 'A') : c;
        result.columns.push_back(rewrittenColumns[std::size_t(i)]);
    }
    // The extra entry maps an offset at the line's end, for example a dangling operator's, to a
    // column.
    result.columns.push_back(int(line.size()));
    return result;
}

void FormulaCompiler::failAt(qsizetype offset, const QString &message)
{
    m_lastError = message;
    // Both the line and the column in the error are counted from 1.
    m_error = FormulaError{m_lineIndex + 1, sourceColumn(offset), message};
}

int FormulaCompiler::sourceColumn(qsizetype offset) const
{
    const std::size_t index = std::size_t(m_statementStart + offset);
    // The offset is counted from the current statement's start; past the map it falls back to the
    // offset itself.
    return (index < m_columns.size() ? m_columns[index] : int(offset)) + 1;
}

bool FormulaCompiler::CompileLines(const QStringList &sourceLines, QStringList &compiled)
{
    // All results and error state from any earlier compile are cleared first.
    compiled.clear();
    m_lastError.clear();
    m_error.reset();
    m_places.clear();
    for (int lineIndex = 0; lineIndex < sourceLines.size(); ++lineIndex) {
        if (isCommentOrEmpty(sourceLines.at(lineIndex).trimmed()))
            continue;
        Normalised line = normalise(sourceLines.at(lineIndex));
        // Without this, a trailing ";" would leave an empty last field. An empty field stops the
        // line anyway, so "A;;B" never compiles "B".
        if (line.text.endsWith(u';'))
            line.text.chop(1);
        m_lineIndex = lineIndex;
        m_columns = std::move(line.columns);
        m_statementStart = 0;
        const QStringList statements = SplitFields(line.text, u';');
        for (int k = 0; k < kMaxStatementsPerLine && k < statements.size(); ++k) {
            if (statements.at(k).isEmpty())
                break;
            if (!CompileStatement(statements.at(k), lineIndex, compiled))
                return false;
            // Each compiled line this statement added gets the statement's source line and
            // starting column; earlier entries keep theirs.
            m_places.resize(std::size_t(compiled.size()), FormulaError{lineIndex + 1, sourceColumn(0), {}});
            // The +1 skips the ";" separator, so the offsets of the next statement still index
            // into m_columns.
            m_statementStart += statements.at(k).size() + 1;
        }
    }
    return true;
}

bool FormulaCompiler::CompileStatement(const QString &statement, int lineIndex, QStringList &compiled)
{
    m_statement = statement;
    const QString quoted = FirstQuotedPart(statement);
    QString text = statement;
    // Only the first quoted part is masked, and every case-insensitive copy of its text is
    // replaced.
    if (!quoted.isEmpty())
        text.replace(quoted, kQuotePlaceholder, Qt::CaseInsensitive);

    const int headLength = statementHeadLength(text);
    const QString head = text.left(headLength);
    Reduction state{text.mid(headLength), lineIndex, headLength > 0, false};
    if (!bracketsBalance(state.expression)) {
        // The offset is taken in the unmasked statement, so the column points at the real bracket.
        failAt(unmatchedBracket(statement), bracketError(lineIndex));
        return false;
    }
    QString attributes;
    if (const int start = AttributesStart(state.expression); start >= 0) {
        // The attributes keep their separator character; CompiledLine::Decode later drops it.
        attributes = state.expression.mid(start);
        state.expression.truncate(start);
    }
    // Each pass replaces one bracket pair unless the group turns out to be the whole expression.
    while (!state.done && state.expression.contains(u')')) {
        if (!reduceInnermost(state, compiled))
            return false;
    }
    QString expression = state.expression;
    if (!quoted.isEmpty())
        expression.replace(kQuotePlaceholder, quoted);
    return CompileExpression(head + expression, attributes, lineIndex, compiled);
}

bool FormulaCompiler::reduceInnermost(Reduction &state, QStringList &compiled)
{
    QString &expression = state.expression;
    const qsizetype close = expression.indexOf(u')');
    // The innermost group lies between the first ")" and the last "(" before it: "MA(C+1,5)*2"
    // gives function "MA" and inner "C+1,5".
    const qsizetype open = expression.lastIndexOf(u'(', close);
    if (open < 0) {
        failAt(unmatchedBracket(m_statement), bracketError(state.lineIndex));
        return false;
    }
    qsizetype nameStart = open;
    // The function name is the run of upper-case letters just before the "(".
    while (nameStart > 0 && expression.at(nameStart - 1) >= u'A' && expression.at(nameStart - 1) <= u'Z')
        --nameStart;
    const QString function = expression.mid(nameStart, open - nameStart);
    const QString inner = expression.mid(open + 1, close - open - 1);
    const bool startsExpression = nameStart == 0;
    const bool endsExpression = close == expression.size() - 1;
    const bool innerHasOperators = CountOperators(inner) > 0;

    // A single call with no operators inside, such as "MA(C,5)", is left as it is.
    if (!innerHasOperators && startsExpression && endsExpression) {
        state.done = true;
        return true;
    }
    if (!function.isEmpty() && !m_functionKnown(function)) {
        failUnknownFunction(state.lineIndex, function);
        return false;
    }
    // A bare group such as "(A+B)" is compiled as its contents "A+B".
    QString callText = function.isEmpty() ? inner : function + u'(' + inner + u')';
    if (!function.isEmpty() && innerHasOperators
        && !replaceOperatorArguments(state, startsExpression, callText, compiled)) {
        return false;
    }
    // Once its arguments are rewritten, a call spanning the whole expression becomes the
    // expression itself.
    if (startsExpression && endsExpression) {
        expression = callText;
        state.done = true;
        return true;
    }
    const bool callStartsArgument = startsExpression || (close + 1 < expression.size() && expression.at(close + 1) == u',');
    // "L_" applies only to a statement with no head whose group starts the expression or is
    // followed by a ","; every other group gets "@_".
    const QString prefix = !state.hasHead && callStartsArgument ? QStringLiteral("L_") : QStringLiteral("@_");
    bool ok = true;
    const QString temporary = temporaryFor(callText, prefix, state, compiled, ok);
    if (!ok)
        return false;
    // With nothing compiled yet, "X:MA(C,5)*2" on the first line emits "@_0_0:=MA(C,5)" and its
    // expression becomes "@_0_0*2".
    expression = expression.left(nameStart) + temporary + expression.mid(close + 1);
    return true;
}

bool FormulaCompiler::replaceOperatorArguments(Reduction &state, bool startsExpression, QString &callText,
                                                QStringList &compiled)
{
    const qsizetype open = callText.indexOf(u'(');
    const QString function = callText.left(open);
    // The inner text runs up to, but not including, the call's closing ")".
    const QString inner = callText.mid(open + 1, callText.size() - open - 2);
    const QString prefix = !state.hasHead && startsExpression ? QStringLiteral("L_") : QStringLiteral("@_");
    QStringList arguments = SplitFields(inner, u',').mid(0, kMaxArgumentsSplit);
    for (QString &argument : arguments) {
        // Plain arguments stay in place; only those holding an operator become temporaries.
        if (!HasOperator(argument))
            continue;
        bool ok = true;
        argument = temporaryFor(argument, prefix, state, compiled, ok);
        if (!ok)
            return false;
    }
    callText = function + u'(' + arguments.join(u',') + u')';
    return true;
}

QString FormulaCompiler::temporaryFor(const QString &definition, const QString &prefix, Reduction &state,
                                      QStringList &compiled, bool &ok)
{
    // A reused temporary leaves ok untouched.
    if (const QString existing = existingTemporary(compiled, definition); !existing.isEmpty())
        return existing;
    const QString name = temporaryName(prefix, state.lineIndex, compiled.size());
    // The definition may emit its own temporaries before its own line.
    ok = CompileExpression(name + QStringLiteral(":=") + definition, QString(), state.lineIndex, compiled);
    return name;
}

bool FormulaCompiler::CompileExpression(const QString &text, const QString &attributes, int lineIndex,
                                        QStringList &compiled)
{
    const Assignment assignment = FindAssignment(text);
    const int headLength = assignment.position < 0 ? 0 : assignment.position + assignment.length;
    const QString head = text.left(headLength);
    const QString expression = text.mid(headLength);
    // With at most one operator the text is emitted whole, attributes appended.
    if (CountOperators(expression) <= 1) {
        compiled << head + expression + attributes;
        return true;
    }
    QStringList parts = tokens(expression);
    // Tokens alternate operand and operator, so a valid chain has an odd count.
    if (parts.size() % 2 == 0) {
        failAt(danglingOperator(m_statement),
               QStringLiteral("第 ") + lineText(lineIndex) + QStringLiteral(" 行:") + QStringLiteral("运算符不配匹!"));
        return false;
    }
    // Replaces the leftmost operand-operator-operand triple of a wanted operator by a new
    // temporary, shrinking parts by two.
    const auto reduceLeftmost = [&](const QStringList &operators) {
        for (qsizetype i = 1; i < parts.size() - 1; i += 2) {
            if (!operators.contains(parts.at(i)))
                continue;
            const QString name = temporaryName(QStringLiteral("@_"), lineIndex, compiled.size());
            compiled << name + QStringLiteral(":=") + parts.at(i - 1) + parts.at(i) + parts.at(i + 1);
            parts.replace(i - 1, name);
            parts.remove(i, 2);
            return true;
        }
        return false;
    };
    const auto reducePass = [&](const QStringList &operators) {
        // Stops at three parts, so the last operation stays on the statement's own line.
        while (parts.size() > 3 && reduceLeftmost(operators)) {
        }
    };
    // "*" and "/" are reduced together from the left, then "-" and "+", then each later operator
    // alone in listed order. With "A+B*C<D", "B*C" goes first and "A+" that temporary second,
    // leaving "temporary<D" on the line.
    reducePass({QStringLiteral("*"), QStringLiteral("/")});
    reducePass({QStringLiteral("-"), QStringLiteral("+")});
    for (const char *op : {"*", "/", "+", "-", "^", "<", "<=", ">=", ">", "=", "|", "&"})
        reducePass({QString::fromLatin1(op)});
    compiled << head + parts.join(QString()) + attributes;
    return true;
}

void FormulaCompiler::failUnknownFunction(int lineIndex, const QString &name)
{
    // The column points at the call's name; when a message sink is set, the same text is also
    // shown through it.
    failAt(callStart(m_statement, name),
           QStringLiteral("第") + lineText(lineIndex) + QStringLiteral("行 函数:") + name + QStringLiteral(" 尚不支持!"));
    if (m_messages)
        m_messages->ShowMessage(m_lastError);
}
