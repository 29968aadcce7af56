#include "trading/ResultFormat.h"

namespace {

QString twoDecimals(double result)
{
    return QString::number(result, 'f', 2);
}

// The result as the grids show it, rounded to the cent; never -0.
double shownValue(double result)
{
    const double rounded = twoDecimals(result).toDouble();
    return rounded == 0 ? 0.0 : rounded;
}

}  // namespace

QString ResultText(double result)
{
    const double shown = shownValue(result);
    if (shown == 0)
        return QStringLiteral("0.00");
    return shown > 0 ? QStringLiteral("+") + twoDecimals(shown) : twoDecimals(shown);
}

QColor ResultColour(double result)
{
    const double shown = shownValue(result);
    if (shown > 0)
        return QColor(255, 0, 0);
    return shown == 0 ? QColor(255, 128, 64) : QColor(104, 180, 255);
}
