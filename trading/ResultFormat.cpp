#include "trading/ResultFormat.h"

QColor ResultColour(double result)
{
    const double shown = ResultText(result).toDouble();  // the colour follows the shown text
    if (shown > 0)
        return QColor(255, 0, 0);
    return shown == 0 ? QColor(255, 128, 64) : QColor(104, 180, 255);
}
