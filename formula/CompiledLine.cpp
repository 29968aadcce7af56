#include "formula/CompiledLine.h"

#include "formula/FormulaText.h"

#include <array>

using namespace formulatext;

namespace {

bool isDirective(const QString &name)
{
    return name == u"techtitle" || name == u"drawk" || name == u"techname";
}

void decodeCall(CompiledLine &line)
{
    const qsizetype open = line.data.indexOf(u'(');
    const qsizetype close = line.data.indexOf(u')');
    line.kind = CompiledLine::Kind::Call;
    line.function = line.data.left(open);
    for (const QString &argument : SplitFields(line.data.mid(open + 1, close - open - 1), u',')) {
        if (argument.isEmpty())
            break;
        line.arguments << argument;
    }
}

void decodeOperatorOrValue(CompiledLine &line)
{
    static const std::array<QString, 11> kOperators = {
        QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("+"), QStringLiteral("*"),
        QStringLiteral("/"),  QStringLiteral("<"),  QStringLiteral(">"), QStringLiteral("="),
        QStringLiteral("|"),  QStringLiteral("&"),  QStringLiteral("-"),
    };
    for (const QString &op : kOperators) {
        if (!line.data.contains(op))
            continue;
        line.kind = CompiledLine::Kind::Operator;
        line.op = op;
        const QStringList operands = SplitFields(line.data, op);
        line.left = operands.value(0);
        line.right = operands.value(1);
        return;
    }
    line.kind = CompiledLine::Kind::Value;
}

}  // namespace

CompiledLine CompiledLine::Decode(const QString &text)
{
    CompiledLine line;
    const QString lower = text.trimmed().toLower();
    if (lower.isEmpty() || lower.startsWith(u'#') || lower.startsWith(u'*') || lower.startsWith(u'{'))
        return line;
    const Assignment assignment = FindAssignment(lower);
    if (assignment.position >= 0) {
        line.output = assignment.length == 1 && lower.at(assignment.position) == u':';
        line.name = lower.left(assignment.position);
        line.data = lower.mid(assignment.position + assignment.length);
    } else {
        line.data = lower;
    }
    if (const int start = AttributesStart(line.data); start >= 0) {
        line.attributes = line.data.mid(start + 1);
        line.data.truncate(start);
    }
    if (isDirective(line.name)) {
        line.kind = Kind::Directive;
        return line;
    }
    const qsizetype open = line.data.indexOf(u'(');
    const qsizetype close = line.data.indexOf(u')');
    if (open >= 0 && (close < 0 || open < close))
        decodeCall(line);
    else if (open < 0 && close < 0)
        decodeOperatorOrValue(line);
    else
        line.kind = Kind::Nothing;
    return line;
}
