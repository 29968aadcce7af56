/*
 * Takes one compiled program line apart into CompiledLine fields. Decode trims the text,
 * lowercases it and skips comment lines. It then splits the head from the data with FindAssignment
 * and cuts off the attributes found by AttributesStart. Next it chooses a kind: Directive by the
 * head name, Call when a "(" comes before any ")", Operator or Value when there are no
 * parentheses, and Nothing otherwise. decodeCall and decodeOperatorOrValue fill the fields for
 * their kind together with their resolved names; handler is left unset here.
 */
#include "formula/CompiledLine.h"

#include "formula/FormulaText.h"

#include <array>

using namespace formulatext;

namespace {

bool isDirective(const QString &name)
{
    // Compared in lower case because Decode lowercases the whole line before this check.
    return name == u"techtitle" || name == u"drawk" || name == u"techname";
}

void decodeCall(CompiledLine &line)
{
    // The arguments run from the first "(" to the first ")". When there is no ")", the negative
    // length makes QString::mid take the rest of the text, so "ma(c,5" still yields "c" and "5".
    const qsizetype open = line.data.indexOf(u'(');
    const qsizetype close = line.data.indexOf(u')');
    line.kind = CompiledLine::Kind::Call;
    line.function = line.data.left(open);
    for (const QString &argument : SplitFields(line.data.mid(open + 1, close - open - 1), u',')) {
        // Stops at the first empty field, so "f(a,,b)" keeps only "a"; arguments and argumentNames
        // grow together and stay parallel.
        if (argument.isEmpty())
            break;
        line.arguments << argument;
        line.argumentNames.emplace_back(argument);
    }
}

void decodeOperatorOrValue(CompiledLine &line)
{
    // The first operator contained in the data wins, so order matters. ">=" and "<=" come before
    // "<", ">" and "=", so "a>=b" splits into "a" and "b" rather than "a" and "=b". "-" comes
    // last, so "a+-1" splits on "+" with right "-1".
    static const std::array<QString, 11> kOperators = {
        QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("+"), QStringLiteral("*"),
        QStringLiteral("/"),  QStringLiteral("<"),  QStringLiteral(">"), QStringLiteral("="),
        QStringLiteral("|"),  QStringLiteral("&"),  QStringLiteral("-"),
    };
    for (const QString &op : kOperators) {
        if (!line.data.contains(op))
            continue;
        line.kind = CompiledLine::Kind::Operator;
        // Only the first two fields become operands; further fields are ignored.
        const QStringList operands = SplitFields(line.data, op);
        line.left = operands.value(0);
        line.right = operands.value(1);
        line.binary = BinaryOperatorOf(op);
        line.leftName = ResolvedName(line.left);
        line.rightName = ResolvedName(line.right);
        return;
    }
    line.kind = CompiledLine::Kind::Value;
    line.value = ResolvedName(line.data);
}

}  // namespace

std::optional<BinaryOperator> BinaryOperatorOf(const QString &text)
{
    // Matching is exact, so ">=" never matches ">", and both "&" and "&&" give And.
    static const std::array<std::pair<QString, BinaryOperator>, 12> kOperators = {{
        {QStringLiteral("+"), BinaryOperator::Add},
        {QStringLiteral("-"), BinaryOperator::Subtract},
        {QStringLiteral("*"), BinaryOperator::Multiply},
        {QStringLiteral("/"), BinaryOperator::Divide},
        {QStringLiteral(">"), BinaryOperator::Greater},
        {QStringLiteral(">="), BinaryOperator::GreaterEqual},
        {QStringLiteral("<"), BinaryOperator::Less},
        {QStringLiteral("<="), BinaryOperator::LessEqual},
        {QStringLiteral("="), BinaryOperator::Equal},
        {QStringLiteral("|"), BinaryOperator::Or},
        {QStringLiteral("&"), BinaryOperator::And},
        {QStringLiteral("&&"), BinaryOperator::And},
    }};
    for (const auto &[name, op] : kOperators) {
        if (text == name)
            return op;
    }
    return std::nullopt;
}

void CompiledLine::Rename(const QString &lowerName)
{
    name = lowerName;
    // Keeps the name and its resolved form in step.
    result = ResolvedName(lowerName);
}

CompiledLine CompiledLine::Decode(const QString &text)
{
    CompiledLine line;
    const QString lower = text.trimmed().toLower();
    // Such lines keep the default Kind::Skip and empty fields.
    if (lower.isEmpty() || lower.startsWith(u'#') || lower.startsWith(u'*') || lower.startsWith(u'{'))
        return line;
    const Assignment assignment = FindAssignment(lower);
    if (assignment.position >= 0) {
        // Only a one-character ":" marks a drawn output, so "x:c" is output and "x:=c" is not.
        line.output = assignment.length == 1 && lower.at(assignment.position) == u':';
        line.name = lower.left(assignment.position);
        line.data = lower.mid(assignment.position + assignment.length);
        line.result = ResolvedName(line.name);
    } else {
        line.data = lower;
    }
    if (const int start = AttributesStart(line.data); start >= 0) {
        // The attributes text excludes the separator character at start.
        line.attributes = line.data.mid(start + 1);
        line.data.truncate(start);
    }
    if (isDirective(line.name)) {
        line.kind = Kind::Directive;
        return line;
    }
    const qsizetype open = line.data.indexOf(u'(');
    const qsizetype close = line.data.indexOf(u')');
    // "ma(c,5)" is a Call, "a+b" or "c" go to decodeOperatorOrValue, and ")x(" is Nothing.
    if (open >= 0 && (close < 0 || open < close))
        decodeCall(line);
    else if (open < 0 && close < 0)
        decodeOperatorOrValue(line);
    else
        line.kind = Kind::Nothing;
    return line;
}
