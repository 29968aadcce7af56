#pragma once
// One call of a built-in function: its arguments resolved against the engine, its result
// series, and its failure texts.

#include "formula/TGS.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A series or one number used at every bar.
struct Operand {
    const double *series = nullptr;
    double number = 0;
    double at(int i) const { return series ? series[i] : number; }
};

// Calls `body` with a reader of the operand's value at a bar, a different one for each kind of
// operand, so that the loops over bars inside `body` do not ask at every bar which kind it is.
template<typename Body>
void WithReader(const Operand &operand, Body body)
{
    if (operand.series)
        body([series = operand.series](int i) { return series[i]; });
    else
        body([number = operand.number](int) { return number; });
}

class FunctionCall {
public:
    FunctionCall(TGS &engine, const QString &result, const QString &function, const QStringList &arguments);

    TGS &Engine() { return m_engine; }
    const QString &Function() const { return m_function; }
    const QString &ResultName() const { return m_result; }
    const QStringList &Arguments() const { return m_arguments; }
    QString Argument(int k) const { return m_arguments.value(k); }
    int BarCount() const { return m_engine.BarCount(); }

    const Tbian *Series(int k);
    std::optional<double> Number(int k);
    // A number truncated toward zero.
    std::optional<int> Integer(int k);
    std::optional<Operand> SeriesOrNumber(int k);

    // The last call before the values are computed: it readies the vector unit (VectorUnit.h),
    // which later string or hash lookups would undo, so look everything up before it.
    Tbian &Result(int count);
    // The values of `source`; a copy when the result series is that same series.
    const double *Stable(const Tbian &source, const Tbian &result);

    bool Fail(const QString &text);
    // The argument text + "未定义!".
    bool Undefined(int k);
    // Adds name=value to the constants.
    void AddConstant(const QString &value);

private:
    TGS &m_engine;
    const QString &m_result;
    const QString &m_function;
    const QStringList &m_arguments;
    CompiledLine *m_line;  // the running line these arguments are of, whose names are resolved
    std::vector<double> m_copy;
};
