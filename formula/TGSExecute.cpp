// The run of a compiled program over whole series.

#include "formula/FormulaMessages.h"
#include "formula/SafeNumbers.h"
#include "formula/TGS.h"

#include <algorithm>
#include <array>

namespace {

const std::array<QString, 6> kColourCycle = {
    QStringLiteral("colorwhite"), QStringLiteral("coloryellow"), QStringLiteral("colormagenta"),
    QStringLiteral("colorgreen"), QStringLiteral("colorgray"),   QStringLiteral("colorblue"),
};

// A series or one number used at every bar.
struct Operand {
    const double *series = nullptr;
    double number = 0;
};

// One loop per kind of operand pair, so that no bar asks which kind it has and the loops can
// run on vector instructions.
template<typename Operation>
void combine(Tbian &result, int count, Operand a, Operand b, Operation operation)
{
    double *y = result.Values.data();
    if (a.series && b.series) {
        for (int i = 0; i < count; ++i)
            y[i] = operation(a.series[i], b.series[i]);
    } else if (a.series) {
        for (int i = 0; i < count; ++i)
            y[i] = operation(a.series[i], b.number);
    } else if (b.series) {
        for (int i = 0; i < count; ++i)
            y[i] = operation(a.number, b.series[i]);
    } else {
        std::fill_n(y, count, operation(a.number, b.number));
    }
}

}  // namespace

int TGS::Execute()
{
    if (m_compiledLines.isEmpty() || BarCount() == 0)
        return -1;
    m_outputs.clear();
    m_constants.clear();
    for (TInputParam &param : m_inputParams)
        param.Name.clear();
    if (m_rightsKind != 0 && !IntradayMode && !FindStored(QStringLiteral("Q_close")))
        ApplyRightsAdjustment(m_rightsKind);
    m_colourIndex = 0;
    for (int i = 0; i < int(m_decoded.size()); ++i) {
        bool stopped = false;
        runLine(i, stopped);
        if (stopped)
            return i;
    }
    return int(m_decoded.size());
}

void TGS::runLine(int index, bool &stopped)
{
    CompiledLine &line = m_decoded[std::size_t(index)];
    switch (line.kind) {
    case CompiledLine::Kind::Skip:
    case CompiledLine::Kind::Nothing:
        return;
    case CompiledLine::Kind::Directive:
        if (line.name == u"techtitle")
            m_techTitle = line.data;
        else if (line.name == u"drawk")
            m_drawK = line.data == u"true" ? 1 : 0;
        else
            m_techName = line.data;
        return;
    default:
        break;
    }
    if (line.output)
        appendOutput(line.name, line.attributes);
    if (line.kind == CompiledLine::Kind::Call) {
        if (line.name.isEmpty())
            nameAnonymousLine(index);
        if (line.arguments.size() > kMaxArguments) {
            m_lastError = QStringLiteral("第") + QString::number(index + 1) + QStringLiteral("行 函数:") + line.function
                + QStringLiteral(" 参数超过20个!");
            stopped = true;
            return;
        }
        const TFunclist::Entry *entry = m_funclist.Lookup(line.function);
        stopped = !entry || !entry->handler || !entry->handler(*entry->engine, line.name, line.function, line.arguments);
        return;
    }
    if (line.kind == CompiledLine::Kind::Operator) {
        if (line.name.isEmpty())
            nameAnonymousLine(index);
        if (BinaryOp(line.name, line.left, line.right, line.op))
            return;
        showMessage(StockName + QStringLiteral(":\r\n") + QStringLiteral("第") + QString::number(index + 1)
                    + QStringLiteral("行发现错误:") + m_compiledLines.at(index));
        stopped = true;
        return;
    }
    if (line.name.isEmpty()) {
        if (ScalarValue(line.data))
            appendOutput(line.data, line.attributes);
        return;
    }
    if (const Tbian *source = FindSeries(line.data)) {
        Tbian &result = ResultSeries(line.name, source->Count);
        if (&result != source)
            std::copy_n(source->Values.begin(), source->Count, result.Values.begin());
    } else if (ScalarValue(line.data)) {
        m_constants << line.name + u'=' + line.data;
    }
}

// Later runs assign the line's result like any other.
void TGS::nameAnonymousLine(int index)
{
    const QString name = QStringLiteral("@TT_") + QString::number(index);
    m_compiledLines[index] = name + QStringLiteral(":=") + m_compiledLines.at(index);
    m_decoded[std::size_t(index)].name = name.toLower();
}

QString TGS::nextColour()
{
    const QString colour = kColourCycle[std::size_t(m_colourIndex)];
    m_colourIndex = (m_colourIndex + 1) % int(kColourCycle.size());
    return colour;
}

void TGS::appendOutput(const QString &name, const QString &attributes)
{
    const QString styled = attributes.contains(QStringLiteral("color")) ? attributes : nextColour() + u',' + attributes;
    m_outputs << QStringLiteral("syline=") + name + QStringLiteral("::") + styled;
}

bool TGS::BinaryOp(const QString &name, const QString &left, const QString &right, const QString &op)
{
    const auto operand = [this](const QString &text) -> std::optional<Operand> {
        if (const Tbian *series = FindSeries(text))
            return Operand{series->Values.data(), 0};
        if (const std::optional<double> number = ScalarValue(text))
            return Operand{nullptr, *number};
        return std::nullopt;
    };
    const std::optional<Operand> a = operand(left);
    const std::optional<Operand> b = operand(right);
    if (!a || !b)
        return false;
    const int count = BarCount();
    Tbian &result = ResultSeries(name, count);
    const auto bits = [](double value) { return safe::truncated(value); };
    if (op == u"+")
        combine(result, count, *a, *b, [](double x, double y) { return x + y; });
    else if (op == u"-")
        combine(result, count, *a, *b, [](double x, double y) { return x - y; });
    else if (op == u"*")
        combine(result, count, *a, *b, [](double x, double y) { return x * y; });
    else if (op == u"/")
        combine(result, count, *a, *b, [](double x, double y) {
            // Dividing by 1 where the divisor is 0 keeps the loop free of branches.
            const bool byZero = y == 0;
            const double quotient = x / (byZero ? 1.0 : y);
            return byZero ? 0.0 : quotient;
        });
    else if (op == u">")
        combine(result, count, *a, *b, [](double x, double y) { return x > y ? 1.0 : 0.0; });
    else if (op == u">=")
        combine(result, count, *a, *b, [](double x, double y) { return x >= y ? 1.0 : 0.0; });
    else if (op == u"<")
        combine(result, count, *a, *b, [](double x, double y) { return x < y ? 1.0 : 0.0; });
    else if (op == u"<=")
        combine(result, count, *a, *b, [](double x, double y) { return x <= y ? 1.0 : 0.0; });
    else if (op == u"=")
        combine(result, count, *a, *b, [](double x, double y) { return x == y ? 1.0 : 0.0; });
    else if (op == u"|")
        combine(result, count, *a, *b, [&](double x, double y) { return double(bits(x) | bits(y)); });
    else if (op == u"&" || op == u"&&")
        combine(result, count, *a, *b, [&](double x, double y) { return double(bits(x) & bits(y)); });
    return true;
}
