#pragma once
// Text rules shared by the compiler and the execution of compiled lines.

#include <QString>
#include <QStringList>

namespace formulatext {

// The operator characters of the language.
bool IsOperatorChar(QChar c);
// The fields of `text` split at `separator`; the first single-quoted part is never split.
QStringList SplitFields(const QString &text, QChar separator);
QStringList SplitFields(const QString &text, const QString &separator);
// The k-th field (k from 1) of `text` split at `separator`, empty when there are fewer.
QString FieldOf(const QString &text, const QString &separator, int k);
// Operators outside quotes; "<=" and ">=" count once, a sign after "(" or "," not at all.
int CountOperators(const QString &text);
// Whether an argument text holds an operator other than its own leading sign.
bool HasOperator(const QString &argument);
// The first single-quoted part of `text`, quotes included; an unclosed quote runs to the end.
QString FirstQuotedPart(const QString &text);

struct Assignment {
    int position = -1;  // of the operator, -1 when there is none
    int length = 0;
};
// The first ":=", else the first ":", else the first "=" not preceded by "<" or ">".
Assignment FindAssignment(const QString &text);
// Where the attributes start: the leftmost "," after the last ")", or -1.
int AttributesStart(const QString &expression);

}  // namespace formulatext
