// Functions computed bar by bar from the values of the same bar (and the bar before for CROSS).

#include "formula/FunctionCall.h"
#include "formula/FunctionHandlers.h"
#include "formula/SafeNumbers.h"

#include <QHash>

#include <cmath>
#include <numbers>

namespace {

using Unary = double (*)(double);
using Binary = double (*)(double, double);

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180;
}

double modulo(double a, double b)
{
    const qint64 dividend = safe::truncated(a);
    const qint64 divisor = safe::truncated(b);
    if (divisor == 0 || (divisor == -1))
        return 0;  // no remainder to speak of; dividing by -1 could also overflow
    return double(dividend % divisor);
}

const QHash<QString, Unary> &unaryFunctions()
{
    static const QHash<QString, Unary> functions = {
        {QStringLiteral("abs"), [](double x) { return std::abs(x); }},
        {QStringLiteral("sin"), [](double x) { return std::sin(radians(x)); }},
        {QStringLiteral("cos"), [](double x) { return std::cos(radians(x)); }},
        {QStringLiteral("tan"), [](double x) { return std::tan(radians(x)); }},
        {QStringLiteral("asin"), [](double x) { return std::asin(x); }},
        {QStringLiteral("acos"), [](double x) { return std::acos(x); }},
        {QStringLiteral("atan"), [](double x) { return std::atan(x); }},
        {QStringLiteral("exp"), [](double x) { return std::exp(x); }},
        {QStringLiteral("ln"), [](double x) { return std::log10(x); }},
        {QStringLiteral("log"), [](double x) { return std::log10(x); }},
        {QStringLiteral("sqrt"), [](double x) { return std::sqrt(x); }},
        {QStringLiteral("reverse"), [](double x) { return -x; }},
        {QStringLiteral("not"), [](double x) { return x == 0 ? 1.0 : 0.0; }},
        {QStringLiteral("sgn"), [](double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }},
        {QStringLiteral("ceiling"), [](double x) { return double(safe::truncatedInt(std::ceil(x))); }},
        {QStringLiteral("floor"), [](double x) { return double(safe::truncatedInt(std::floor(x))); }},
        {QStringLiteral("intpart"), [](double x) { return double(safe::truncated(x)); }},
    };
    return functions;
}

const QHash<QString, Binary> &binaryFunctions()
{
    static const QHash<QString, Binary> functions = {
        {QStringLiteral("max"), [](double a, double b) { return a > b ? a : b; }},
        {QStringLiteral("min"), [](double a, double b) { return a > b ? b : a; }},
        {QStringLiteral("pow"), [](double a, double b) { return std::pow(a, b); }},
        {QStringLiteral("mod"), modulo},
    };
    return functions;
}

// BARSCOUNT, BARSLAST and BARSSINCE: positions of bars rather than values.
bool barPositions(FunctionCall &call, const Operand &x)
{
    const QString &name = call.Function();
    const int count = call.BarCount();
    if (name != u"barscount" && !x.series)
        return false;
    Tbian &result = call.Result(count);
    int last = -1;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (name == u"barscount")
            result.Values[std::size_t(i)] = i + 1;
        else if (name == u"barslast")
            result.Values[std::size_t(i)] = last >= 0 ? i - last : 0;
        else
            result.Values[std::size_t(i)] = first >= 0 ? first : 0;
        if (x.at(i) > 0) {
            last = i;
            first = first < 0 ? i : first;
        }
    }
    return true;
}

bool cross(FunctionCall &call, const Operand &a, const Operand &b)
{
    const int count = call.BarCount();
    Tbian &result = call.Result(count);
    double previousA = a.at(0);
    double previousB = b.at(0);
    for (int i = 0; i < count; ++i) {
        const double valueA = a.at(i);
        const double valueB = b.at(i);
        result.Values[std::size_t(i)] = i > 0 && previousA < previousB && valueA > valueB ? 1 : 0;
        previousA = valueA;
        previousB = valueB;
    }
    return true;
}

}  // namespace

namespace functions {

bool OneArgument(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const std::optional<Operand> x = call.SeriesOrNumber(0);
    if (!x)
        return false;
    const Unary unary = unaryFunctions().value(function, nullptr);
    if (!unary)
        return barPositions(call, *x);
    const int count = call.BarCount();
    double *y = call.Result(count).Values.data();
    for (int i = 0; i < count; ++i)
        y[i] = safe::finiteOrZero(unary(x->at(i)));
    return true;
}

bool TwoArguments(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const std::optional<Operand> a = call.SeriesOrNumber(0);
    const std::optional<Operand> b = call.SeriesOrNumber(1);
    if (!a || !b)
        return false;
    const Binary binary = binaryFunctions().value(function, nullptr);
    if (!binary)
        return cross(call, *a, *b);
    const int count = call.BarCount();
    double *y = call.Result(count).Values.data();
    for (int i = 0; i < count; ++i)
        y[i] = safe::finiteOrZero(binary(a->at(i), b->at(i)));
    return true;
}

bool If(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const Tbian *condition = call.Series(0);
    const std::optional<Operand> a = call.SeriesOrNumber(1);
    const std::optional<Operand> b = call.SeriesOrNumber(2);
    if (!condition || !a || !b)
        return false;
    const int count = call.BarCount();
    double *y = call.Result(count).Values.data();
    for (int i = 0; i < count; ++i)
        y[i] = condition->Values[std::size_t(i)] != 0 ? a->at(i) : b->at(i);
    return true;
}

bool Between(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const std::optional<Operand> a = call.SeriesOrNumber(0);
    const std::optional<Operand> b = call.SeriesOrNumber(1);
    const std::optional<Operand> c = call.SeriesOrNumber(2);
    if (!a || !b || !c)
        return false;
    const int count = call.BarCount();
    double *y = call.Result(count).Values.data();
    for (int i = 0; i < count; ++i) {
        const double va = a->at(i);
        const double vb = b->at(i);
        const double vc = c->at(i);
        y[i] = (vb > va && va > vc) || (vb < va && va < vc) ? 1 : 0;
    }
    return true;
}

}  // namespace functions
