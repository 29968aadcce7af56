// Functions whose result is a constant text rather than a series.

#include "formula/FunctionCall.h"
#include "formula/FunctionHandlers.h"
#include "formula/SafeNumbers.h"

#include <algorithm>

namespace {

QString formatted(double value)
{
    // Always three decimals, e.g. 2.5 gives "2.500".
    return QString::asprintf("%.3f", value);
}

std::optional<int> strictInteger(const QString &text)
{
    bool ok = false;
    // QString::toInt fails on text such as "5.0" or "abc", which gives no value here instead of a
    // rounded one.
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

namespace functions {

bool Input(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    // All four arguments must be integers; the first one that is not is reported through Undefined
    // with its index.
    std::array<int, 4> values{};
    for (int k = 0; k < 4; ++k) {
        const std::optional<int> value = strictInteger(call.Argument(k));
        if (!value)
            return call.Undefined(k);
        values[std::size_t(k)] = *value;
    }
    // The constant is the fourth argument's text.
    call.AddConstant(call.Argument(3));
    auto &paramSlots = engine.InputParams();
    // The parameter goes into the first slot with an empty name. When no slot is free it is not
    // recorded, but the call still succeeds.
    const auto free = std::find_if(paramSlots.begin(), paramSlots.end(), [](const TInputParam &p) { return p.Name.isEmpty(); });
    if (free != paramSlots.end())
        *free = TInputParam{result, values[0], values[1], values[2], values[3]};
    return true;
}

bool Const(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const Tbian *series = call.Series(0);
    if (!series)
        return call.Undefined(0);
    // Reads the last bar; with no bars the index is clamped to 0.
    const int last = std::max(call.BarCount() - 1, 0);
    call.AddConstant(formatted(series->Values[std::size_t(last)]));
    return true;
}

bool RefDate(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const Tbian *dates = engine.FindSeries(QStringLiteral("date"));
    if (!dates)
        return call.Fail(QStringLiteral("没有Date原始数据,不能使用:REFDATE!"));
    const Tbian *series = call.Series(0);
    if (!series)
        return call.Undefined(0);
    const std::optional<double> date = call.Number(1);
    if (!date)
        return call.Undefined(1);
    for (int i = 0; i < call.BarCount(); ++i) {
        // Bar dates are compared with the argument plus 19000000. The first matching bar gives the
        // constant; with no match there is no constant and the call still returns true.
        if (dates->Values[std::size_t(i)] == *date + 19000000) {
            call.AddConstant(formatted(series->Values[std::size_t(i)]));
            break;
        }
    }
    return true;
}

bool QuoteValue(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    // "dynainfo" reads the quote values; every other name, such as "finance", reads the finance
    // values.
    const TGS::ValueArray *values = function == u"dynainfo" ? engine.QuoteValues : engine.FinanceValues;
    const std::optional<int> index = call.Integer(0);
    // Accepts indexes 1 to 64 only, so index 0 is never read. A missing table or a bad index fails
    // without setting an error message.
    if (!values || !index || *index < 1 || *index > 64)
        return false;
    call.AddConstant(formatted(double((*values)[std::size_t(*index)])));
    return true;
}

bool Rgb(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    QString colour = QStringLiteral("COLOR");
    // Components are read in the order 2, 1, 0, each clamped to 0..255 and written as two
    // upper-case hex digits, so rgb(255,0,16) gives "COLOR1000FF".
    for (const int k : {2, 1, 0}) {
        const std::optional<int> component = call.Integer(k);
        if (!component)
            return call.Undefined(k);
        colour += QString::asprintf("%.02X", unsigned(std::clamp(*component, 0, 255)));
    }
    call.AddConstant(colour);
    return true;
}

bool Drawing(TGS &engine, const QString &, const QString &function, const QStringList &arguments)
{
    // Computes no series and only records a "name=arguments" line in the outputs, with the name in
    // lower case.
    engine.Outputs() << function.toLower() + u'=' + arguments.join(u',');
    return true;
}

bool Range(TGS &, const QString &, const QString &, const QStringList &)
{
    // Accepts the call and does nothing.
    return true;
}

bool Unsupported(TGS &engine, const QString &, const QString &function, const QStringList &)
{
    // Sets a message and returns false, which stops the run.
    engine.SetLastError(QStringLiteral("尚不支持: ") + function + QStringLiteral("函数 !"));
    return false;
}

}  // namespace functions
