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
    // The trigonometric functions take degrees, so sin(90) gives 1.
    return degrees * std::numbers::pi / 180;
}

double modulo(double a, double b)
{
    // Both sides are truncated to integers first, so mod(7.9,3) is 7 % 3 = 1. The C++ remainder
    // takes the dividend's sign, so mod(-7,3) is -1.
    const qint64 dividend = safe::truncated(a);
    const qint64 divisor = safe::truncated(b);
    if (divisor == 0 || (divisor == -1))
        return 0;  // no remainder to speak of; dividing by -1 could also overflow
    return double(dividend % divisor);
}

double absolute(double x)
{
    return std::abs(x);
}

double sine(double degrees)
{
    return std::sin(radians(degrees));
}

double cosine(double degrees)
{
    return std::cos(radians(degrees));
}

double tangent(double degrees)
{
    return std::tan(radians(degrees));
}

double arcSine(double x)
{
    return std::asin(x);
}

double arcCosine(double x)
{
    return std::acos(x);
}

double arcTangent(double x)
{
    return std::atan(x);
}

double exponential(double x)
{
    return std::exp(x);
}

double decimalLogarithm(double x)
{
    return std::log10(x);
}

double squareRoot(double x)
{
    return std::sqrt(x);
}

double negated(double x)
{
    return -x;
}

double logicalNot(double x)
{
    // Only zero gives 1; any other value, negative ones included, gives 0.
    return x == 0 ? 1.0 : 0.0;
}

double sign(double x)
{
    return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0;
}

double roundedUp(double x)
{
    // Rounds toward positive infinity and then passes the value through safe::truncatedInt; floor
    // does the same toward negative infinity.
    return double(safe::truncatedInt(std::ceil(x)));
}

double roundedDown(double x)
{
    return double(safe::truncatedInt(std::floor(x)));
}

double integerPart(double x)
{
    return double(safe::truncated(x));
}

double maximum(double a, double b)
{
    return a > b ? a : b;
}

double minimum(double a, double b)
{
    return a > b ? b : a;
}

double power(double a, double b)
{
    return std::pow(a, b);
}

// A whole series of one function, the function a template argument so that the loop calls it
// inline rather than through a pointer at every bar.
using UnaryLoop = void (*)(const Operand &x, int count, double *y);
using BinaryLoop = void (*)(const Operand &a, const Operand &b, int count, double *y);

template<Unary function>
void eachBar(const Operand &x, int count, double *y)
{
    // WithReader supplies a reader for a series or a single number. Each computed value goes
    // through safe::finiteOrZero before it is stored for bars 0 to count-1.
    WithReader(x, [&](auto xAt) {
        for (int i = 0; i < count; ++i)
            y[i] = safe::finiteOrZero(function(xAt(i)));
    });
}

template<Binary function>
void eachBar(const Operand &a, const Operand &b, int count, double *y)
{
    WithReader(a, [&](auto aAt) {
        WithReader(b, [&](auto bAt) {
            for (int i = 0; i < count; ++i)
                y[i] = safe::finiteOrZero(function(aAt(i), bAt(i)));
        });
    });
}

// Built once on first use. A name missing from this table makes OneArgument fall back to
// barPositions, as "barscount", "barslast" and "barssince" do.
const QHash<QString, UnaryLoop> &unaryFunctions()
{
    static const QHash<QString, UnaryLoop> functions = {
        {QStringLiteral("abs"), eachBar<absolute>},
        {QStringLiteral("sin"), eachBar<sine>},
        {QStringLiteral("cos"), eachBar<cosine>},
        {QStringLiteral("tan"), eachBar<tangent>},
        {QStringLiteral("asin"), eachBar<arcSine>},
        {QStringLiteral("acos"), eachBar<arcCosine>},
        {QStringLiteral("atan"), eachBar<arcTangent>},
        {QStringLiteral("exp"), eachBar<exponential>},
        {QStringLiteral("ln"), eachBar<decimalLogarithm>},
        {QStringLiteral("log"), eachBar<decimalLogarithm>},
        {QStringLiteral("sqrt"), eachBar<squareRoot>},
        {QStringLiteral("reverse"), eachBar<negated>},
        {QStringLiteral("not"), eachBar<logicalNot>},
        {QStringLiteral("sgn"), eachBar<sign>},
        {QStringLiteral("ceiling"), eachBar<roundedUp>},
        {QStringLiteral("floor"), eachBar<roundedDown>},
        {QStringLiteral("intpart"), eachBar<integerPart>},
    };
    return functions;
}

const QHash<QString, BinaryLoop> &binaryFunctions()
{
    static const QHash<QString, BinaryLoop> functions = {
        {QStringLiteral("max"), eachBar<maximum>},
        {QStringLiteral("min"), eachBar<minimum>},
        {QStringLiteral("pow"), eachBar<power>},
        {QStringLiteral("mod"), eachBar<modulo>},
    };
    return functions;
}

// BARSCOUNT, BARSLAST and BARSSINCE: positions of bars rather than values.
bool barPositions(FunctionCall &call, const Operand &x)
{
    const QString &name = call.Function();
    const bool counting = name == u"barscount";
    const bool sinceLast = name == u"barslast";
    const int count = call.BarCount();
    // BARSLAST and BARSSINCE need a series, and a plain number makes them fail; BARSCOUNT ignores
    // its argument.
    if (!counting && !x.series)
        return false;
    double *y = call.Result(count).Values.data();
    if (counting) {
        // Gives 1, 2, 3 and so on up to the bar count.
        for (int i = 0; i < count; ++i)
            y[i] = i + 1;
        return true;
    }
    int last = -1;
    int first = -1;
    for (int i = 0; i < count; ++i) {
        // Stored before the bar is read: the result may be the series itself.
        y[i] = sinceLast ? (last >= 0 ? i - last : 0) : (first >= 0 ? first : 0);
        if (x.series[i] > 0) {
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
    // The previous values start at bar 0, and the i > 0 test keeps bar 0 at 0. A bar is 1 only
    // when a was strictly below b on the bar before and is strictly above it now, so a = 1,3 and b
    // = 2,2 give 0,1.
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
    // Functions missing from the unary table go to barPositions.
    const UnaryLoop unary = unaryFunctions().value(function, nullptr);
    if (!unary)
        return barPositions(call, *x);
    const int count = call.BarCount();
    unary(*x, count, call.Result(count).Values.data());
    return true;
}

bool TwoArguments(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const std::optional<Operand> a = call.SeriesOrNumber(0);
    const std::optional<Operand> b = call.SeriesOrNumber(1);
    if (!a || !b)
        return false;
    const BinaryLoop binary = binaryFunctions().value(function, nullptr);
    // Only max, min, pow and mod are in the binary table; any other name, such as "cross", goes to
    // cross.
    if (!binary)
        return cross(call, *a, *b);
    const int count = call.BarCount();
    binary(*a, *b, count, call.Result(count).Values.data());
    return true;
}

bool If(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    // The condition must be a series, while the two branches may each be a series or a number. A
    // bar takes a when its condition is nonzero, else b.
    const Tbian *condition = call.Series(0);
    const std::optional<Operand> a = call.SeriesOrNumber(1);
    const std::optional<Operand> b = call.SeriesOrNumber(2);
    if (!condition || !a || !b)
        return false;
    const int count = call.BarCount();
    const double *test = condition->Values.data();
    double *y = call.Result(count).Values.data();
    WithReader(*a, [&](auto aAt) {
        WithReader(*b, [&](auto bAt) {
            for (int i = 0; i < count; ++i)
                y[i] = test[i] != 0 ? aAt(i) : bAt(i);
        });
    });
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
        // True when a lies strictly between b and c in either order: between(5,1,9) and
        // between(5,9,1) give 1, while between(1,1,9) gives 0.
        y[i] = (vb > va && va > vc) || (vb < va && va < vc) ? 1 : 0;
    }
    return true;
}

}  // namespace functions
