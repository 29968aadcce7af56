/*
 * Text helpers that the compiler and the execution of compiled lines share: splitting into fields
 * while keeping the first quoted part whole, counting operators outside quotes, and locating the
 * assignment operator and the attributes tail. Each function works on the text alone and keeps no
 * state.
 */
#include "formula/FormulaText.h"

namespace formulatext {

namespace {

const QString kFieldPlaceholder = QStringLiteral("@@_f");

// Every occurrence of the first quoted part is swapped for the placeholder before splitting and
// put back in each field afterwards, so a separator inside the quotes never splits; for example
// "A,'x,y',B" split at "," gives A, 'x,y' and B.
QStringList splitProtected(const QString &text, const QString &separator)
{
    const QString quoted = FirstQuotedPart(text);
    if (quoted.isEmpty())
        return text.split(separator);
    QString protectedText = text;
    protectedText.replace(quoted, kFieldPlaceholder);
    QStringList fields = protectedText.split(separator);
    for (QString &field : fields)
        field.replace(kFieldPlaceholder, quoted);
    return fields;
}

}  // namespace

bool IsOperatorChar(QChar c)
{
    switch (c.unicode()) {
    case '&': case '*': case '+': case '-': case '/': case '<': case '=': case '>': case '^': case '|':
        return true;
    default:
        return false;
    }
}

QStringList SplitFields(const QString &text, QChar separator)
{
    return splitProtected(text, QString(separator));
}

QStringList SplitFields(const QString &text, const QString &separator)
{
    return splitProtected(text, separator);
}

QString FieldOf(const QString &text, const QString &separator, int k)
{
    const QStringList fields = splitProtected(text, separator);
    return k >= 1 && k <= fields.size() ? fields.at(k - 1) : QString();
}

int CountOperators(const QString &text)
{
    int count = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (quoted || !IsOperatorChar(c))
            continue;
        const QChar before = i > 0 ? text.at(i - 1) : QChar();
        // The "=" of "<=" or ">=" was already counted with its first character, so "A<=B" counts
        // 1.
        if (c == u'=' && (before == u'<' || before == u'>'))
            continue;
        if (c == u'-' && (before == u'(' || before == u','))
            continue;
        ++count;
    }
    return count;
}

bool HasOperator(const QString &argument)
{
    // The leading "(" makes a sign at the start look like a sign after a bracket: "-A" counts 0,
    // "-A+B" counts 1.
    return CountOperators(u'(' + argument) > 0;
}

QString FirstQuotedPart(const QString &text)
{
    const qsizetype open = text.indexOf(u'\'');
    if (open < 0)
        return {};
    const qsizetype close = text.indexOf(u'\'', open + 1);
    return close < 0 ? text.mid(open) : text.mid(open, close - open + 1);
}

Assignment FindAssignment(const QString &text)
{
    if (const qsizetype colonEquals = text.indexOf(QStringLiteral(":=")); colonEquals >= 0)
        return {int(colonEquals), 2};
    if (const qsizetype colon = text.indexOf(u':'); colon >= 0)
        return {int(colon), 1};
    for (qsizetype i = text.indexOf(u'='); i >= 0; i = text.indexOf(u'=', i + 1)) {
        const QChar before = i > 0 ? text.at(i - 1) : QChar();
        if (before != u'<' && before != u'>')
            return {int(i), 1};
    }
    return {};
}

int AttributesStart(const QString &expression)
{
    // With no ")" the tail starts at 0, so the first comma anywhere is taken; "MA(C,5),COLORRED"
    // gives 7.
    const qsizetype tail = expression.lastIndexOf(u')') + 1;
    const qsizetype comma = expression.indexOf(u',', tail);
    return int(comma);
}

}  // namespace formulatext
