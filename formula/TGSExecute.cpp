// The run of a compiled program over whole series.

#include "formula/FormulaMessages.h"
#include "formula/FunctionCall.h"
#include "formula/SafeNumbers.h"
#include "formula/TGS.h"

#include <algorithm>
#include <array>

namespace {

// What a run says when compiled line `index` calls a name it cannot run.
QString unrunnableCallMessage(int index, const CompiledLine &line)
{
    return QStringLiteral("第") + QString::number(index + 1) + QStringLiteral("行 函数:") + line.function.toUpper()
        + QStringLiteral(" 尚不支持!");
}

// nextColour hands these out in turn to output lines that name no colour of their own. Execute
// resets the index at the start of each run, so a program colours its outputs the same way on
// every run.
const std::array<QString, 6> kColourCycle = {
    QStringLiteral("colorwhite"), QStringLiteral("coloryellow"), QStringLiteral("colormagenta"),
    QStringLiteral("colorgreen"), QStringLiteral("colorgray"),   QStringLiteral("colorblue"),
};

// One loop per kind of operand pair, so that no bar asks which kind it has and the loops can
// run on vector instructions.
template<typename Operation>
void combine(Tbian &result, int count, const Operand &a, const Operand &b, Operation operation)
{
    // Writes count values from the front of result.Values. binaryOp gets result from ResultSeries
    // with that same count. The nested WithReader calls produce one copy of the loop for each pair
    // of operand kinds.
    double *y = result.Values.data();
    WithReader(a, [&](auto aAt) {
        WithReader(b, [&](auto bAt) {
            for (int i = 0; i < count; ++i)
                y[i] = operation(aAt(i), bAt(i));
        });
    });
}

// a / b, and 0 where b is 0. In a loop that also picks that 0 the compiler divides behind a
// branch, one bar at a time; so a block of bars is divided first, by divisors that have 1 in
// place of 0 and are exact otherwise, and its zeros are picked after.
void divide(Tbian &result, int count, const Operand &a, const Operand &b)
{
    double *y = result.Values.data();
    // Quotients for up to 256 bars are kept on the stack. The last block is shorter: a count of
    // 600 gives blocks of 256, 256 and 88 bars.
    constexpr int kBlock = 256;
    std::array<double, kBlock> quotients;
    WithReader(a, [&](auto aAt) {
        WithReader(b, [&](auto bAt) {
            for (int start = 0; start < count; start += kBlock) {
                const int size = std::min(kBlock, count - start);
                for (int j = 0; j < size; ++j) {
                    const double divisor = bAt(start + j);
                    // Adding double(divisor == 0) turns a zero divisor into 1 and leaves every
                    // other divisor exact. For example, 5 / 0 computes 5 / 1 = 5, and the next
                    // loop puts 0 in its place.
                    quotients[std::size_t(j)] = aAt(start + j) / (divisor + double(divisor == 0));
                }
                // After the block's divisions: the result may be either operand.
                for (int j = 0; j < size; ++j)
                    y[start + j] = bAt(start + j) == 0 ? 0.0 : quotients[std::size_t(j)];
            }
        });
    });
}

void compute(BinaryOperator op, Tbian &result, int count, const Operand &a, const Operand &b)
{
    // Or and And are bitwise on the safe::truncated forms of the operands, not logical. With
    // whole-number operands, 2 And 1 gives 0, and 2 Or 1 gives 3.
    const auto bits = [](double value) { return safe::truncated(value); };
    switch (op) {
    case BinaryOperator::Add:
        return combine(result, count, a, b, [](double x, double y) { return x + y; });
    case BinaryOperator::Subtract:
        return combine(result, count, a, b, [](double x, double y) { return x - y; });
    case BinaryOperator::Multiply:
        return combine(result, count, a, b, [](double x, double y) { return x * y; });
    case BinaryOperator::Divide:
        return divide(result, count, a, b);
    case BinaryOperator::Greater:
        // The comparisons give 1.0 where they hold and 0.0 elsewhere, bar by bar.
        return combine(result, count, a, b, [](double x, double y) { return x > y ? 1.0 : 0.0; });
    case BinaryOperator::GreaterEqual:
        return combine(result, count, a, b, [](double x, double y) { return x >= y ? 1.0 : 0.0; });
    case BinaryOperator::Less:
        return combine(result, count, a, b, [](double x, double y) { return x < y ? 1.0 : 0.0; });
    case BinaryOperator::LessEqual:
        return combine(result, count, a, b, [](double x, double y) { return x <= y ? 1.0 : 0.0; });
    case BinaryOperator::Equal:
        return combine(result, count, a, b, [](double x, double y) { return x == y ? 1.0 : 0.0; });
    case BinaryOperator::Or:
        return combine(result, count, a, b, [&](double x, double y) { return double(bits(x) | bits(y)); });
    case BinaryOperator::And:
        return combine(result, count, a, b, [&](double x, double y) { return double(bits(x) & bits(y)); });
    }
}

}  // namespace

// The stop, the run error and the engine's own series are reset before the early return, so a call
// without a program or bars leaves no stale error. Outputs, constants and input names are cleared
// only when a run goes ahead.
int TGS::Execute()
{
    m_lastRunStop = -1;
    m_runError.reset();
    forgetOwnSeries();
    if (m_compiledLines.isEmpty() || BarCount() == 0)
        return -1;
    m_outputs.clear();
    m_constants.clear();
    for (TInputParam &param : m_inputParams)
        param.Name.clear();
    // When the adjustment applies, ApplyRightsAdjustment calls Execute itself. The whole program
    // can therefore run inside this call before the loop below runs it again.
    if (m_rightsKind != 0 && !IntradayMode && !FindStored(QStringLiteral("Q_close")))
        ApplyRightsAdjustment(m_rightsKind);
    m_colourIndex = 0;
    // The run stops at the first line that reports a stop and returns that line's index. Otherwise
    // it returns the number of lines, so a return equal to the line count means the whole program
    // ran.
    for (int i = 0; i < int(m_decoded.size()); ++i) {
        bool stopped = false;
        runLine(i, stopped);
        if (stopped) {
            m_lastRunStop = i;
            return i;
        }
    }
    return int(m_decoded.size());
}

// A line's kind picks its work. Directives set the technique name, the title or DrawK. Calls run a
// handler from the function table, and operator lines combine two operands. Any other line copies
// a series or records a constant.
void TGS::runLine(int index, bool &stopped)
{
    CompiledLine &line = m_decoded[std::size_t(index)];
    switch (line.kind) {
    case CompiledLine::Kind::Skip:
    case CompiledLine::Kind::Nothing:
        return;
    case CompiledLine::Kind::Directive:
        // Only the exact data "true" makes drawk 1; any other data makes it 0. A directive name
        // other than techtitle or drawk sets the technique name.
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
    // The output is listed before the line runs, so a line that then stops still appears in
    // Outputs.
    if (line.output)
        appendOutput(line.name, line.attributes);
    if (line.kind == CompiledLine::Kind::Call) {
        if (line.name.isEmpty())
            nameAnonymousLine(index);
        // More than kMaxArguments (20) arguments stops the run before the handler is called: 21
        // arguments stop the run, while 20 arguments run.
        if (line.arguments.size() > kMaxArguments) {
            m_lastError = QStringLiteral("第") + QString::number(index + 1) + QStringLiteral("行 函数:") + line.function
                + QStringLiteral(" 参数超过20个!");
            stopped = true;
            stopRun(index, m_lastError);
            return;
        }
        if (!line.handler) {
            stopped = true;
            stopRun(index, unrunnableCallMessage(index, line));
            return;
        }
        // The counter is compared after the call, so the run error carries m_lastError only if
        // this handler called SetLastError. A message left by an earlier line is not reused.
        const int errorsBefore = m_errorsSet;
        // RunningLine exposes this line to the handler only while the handler runs.
        m_runningLine = &line;
        stopped = !line.handler(*this, line.name, line.function, line.arguments);
        m_runningLine = nullptr;
        if (stopped)
            stopRun(index, m_errorsSet != errorsBefore ? m_lastError : QString());
        return;
    }
    if (line.kind == CompiledLine::Kind::Operator) {
        if (line.name.isEmpty())
            nameAnonymousLine(index);
        // This is false when either operand is neither a series nor a number.
        if (binaryOp(line.result, line.leftName, line.rightName, line.binary))
            return;
        // The message quotes the compiled text, which for an anonymous line already carries its
        // generated @TT_ name.
        const QString message = StockName + QStringLiteral(":\r\n") + QStringLiteral("第") + QString::number(index + 1)
            + QStringLiteral("行发现错误:") + m_compiledLines.at(index);
        showMessage(message);
        stopRun(index, message);
        stopped = true;
        return;
    }
    // An unnamed plain line is listed as an output under its data text, but only if its value
    // reads as a number.
    if (line.name.isEmpty()) {
        if (ScalarValue(line.value))
            appendOutput(line.data, line.attributes);
        return;
    }
    // A series value is copied into the result. When ResultSeries returns the source itself, there
    // is nothing to copy. A numeric value records "name=data" in Constants instead of making a
    // series.
    if (const Tbian *source = FindSeries(line.value)) {
        Tbian &result = ResultSeries(line.result, source->Count);
        if (&result != source)
            std::copy_n(source->Values.begin(), source->Count, result.Values.begin());
    } else if (ScalarValue(line.value)) {
        m_constants << line.name + u'=' + line.data;
    }
}

void TGS::stopRun(int index, const QString &message)
{
    m_runError = placeOfLine(index, message);
}

FormulaError TGS::placeOfLine(int index, const QString &message) const
{
    // A line with no recorded place gets a default FormulaError's line and column, but keeps the
    // message.
    const FormulaError place = m_places.size() > std::size_t(index) ? m_places[std::size_t(index)] : FormulaError{};
    return FormulaError{place.line, place.column, message};
}

// Scans in order without running anything. Only Call lines that have no handler are reported.
std::optional<FormulaError> TGS::FirstUnrunnableCall() const
{
    for (std::size_t index = 0; index < m_decoded.size(); ++index) {
        const CompiledLine &line = m_decoded[index];
        if (line.kind == CompiledLine::Kind::Call && !line.handler)
            return placeOfLine(int(index), unrunnableCallMessage(int(index), line));
    }
    return std::nullopt;
}

// Later runs assign the line's result like any other.
void TGS::nameAnonymousLine(int index)
{
    const QString name = QStringLiteral("@TT_") + QString::number(index);
    m_compiledLines[index] = name + QStringLiteral(":=") + m_compiledLines.at(index);
    m_decoded[std::size_t(index)].Rename(name.toLower());
}

QString TGS::nextColour()
{
    const QString colour = kColourCycle[std::size_t(m_colourIndex)];
    // The index wraps after six colours, so the seventh call returns colorwhite again.
    m_colourIndex = (m_colourIndex + 1) % int(kColourCycle.size());
    return colour;
}

void TGS::appendOutput(const QString &name, const QString &attributes)
{
    // Attributes that already contain "color" are kept as given. Otherwise the next cycle colour
    // is put in front. As the first output, name MA1 with attributes "linethick2" gives
    // "syline=MA1::colorwhite,linethick2".
    const QString styled = attributes.contains(QStringLiteral("color")) ? attributes : nextColour() + u',' + attributes;
    m_outputs << QStringLiteral("syline=") + name + QStringLiteral("::") + styled;
}

bool TGS::BinaryOp(const QString &name, const QString &left, const QString &right, const QString &op)
{
    // The names are lowercased for lookup. Fresh ResolvedNames keep nothing between calls.
    ResolvedName result(name.toLower());
    ResolvedName leftName(left.toLower());
    ResolvedName rightName(right.toLower());
    return binaryOp(result, leftName, rightName, BinaryOperatorOf(op));
}

bool TGS::binaryOp(ResolvedName &name, ResolvedName &left, ResolvedName &right, std::optional<BinaryOperator> op)
{
    // A series is read bar by bar; a number serves as the same value for every bar. A name that
    // finds a series is taken as that series, not as a number.
    const auto operand = [this](ResolvedName &text) -> std::optional<Operand> {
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
    // With no operator, the result series is still made for BarCount bars but is not filled, and
    // the call reports success.
    if (op)
        compute(*op, result, count, *a, *b);
    return true;
}
