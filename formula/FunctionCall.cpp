/*
 * Resolves the arguments of one built-in call against the engine and sends its result and failures
 * back to it. When the engine's running line holds the very argument list and result name passed
 * in, lookups go by that line's resolved argument names and result; otherwise they go by the
 * argument texts and result name themselves.
 */
#include "formula/FunctionCall.h"

#include "formula/SafeNumbers.h"

#include <algorithm>

FunctionCall::FunctionCall(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
    : m_engine(engine)
    , m_result(result)
    , m_function(function)
    , m_arguments(arguments)
    , m_line(engine.RunningLine())
{
    // Identity of the references decides, not equal text: a call made with copies of the line's
    // strings resolves by text.
    if (m_line && (&m_line->arguments != &arguments || &m_line->name != &result))
        m_line = nullptr;
}

const Tbian *FunctionCall::Series(int k)
{
    if (k >= m_arguments.size())
        return nullptr;
    return m_line ? m_engine.FindSeries(m_line->argumentNames[std::size_t(k)]) : m_engine.FindSeries(m_arguments.at(k));
}

std::optional<double> FunctionCall::Number(int k)
{
    if (k >= m_arguments.size())
        return std::nullopt;
    return m_line ? m_engine.ScalarValue(m_line->argumentNames[std::size_t(k)]) : m_engine.ScalarValue(m_arguments.at(k));
}

std::optional<int> FunctionCall::Integer(int k)
{
    const std::optional<double> number = Number(k);
    return number ? std::optional<int>(safe::truncatedInt(*number)) : std::nullopt;
}

std::optional<Operand> FunctionCall::SeriesOrNumber(int k)
{
    // An argument that resolves to a series is used as one even if it would also give a number.
    if (const Tbian *series = Series(k))
        return Operand{series->Values.data(), 0};
    if (const std::optional<double> number = Number(k))
        return Operand{nullptr, *number};
    return std::nullopt;
}

Tbian &FunctionCall::Result(int count)
{
    return m_line ? m_engine.ResultSeries(m_line->result, count) : m_engine.ResultSeries(m_result, count);
}

const double *FunctionCall::Stable(const Tbian &source, const Tbian &result)
{
    // Only when source and result are one series are its values copied, so writing the result
    // cannot change bars not yet read.
    if (&source != &result)
        return source.Values.data();
    // The functions read the series' bars, some up to the chart's last bar: not the whole capacity.
    const int read = std::clamp(std::max(source.Count, BarCount()), 0, Tbian::kCapacity);
    m_copy.assign(source.Values.begin(), source.Values.begin() + read);
    return m_copy.data();
}

bool FunctionCall::Fail(const QString &text)
{
    m_engine.SetLastError(text);
    return false;
}

bool FunctionCall::Undefined(int k)
{
    return Fail(Argument(k) + QStringLiteral("未定义!"));
}

void FunctionCall::AddConstant(const QString &value)
{
    m_engine.Constants() << m_result + u'=' + value;
}
