#pragma once
// How every grid shows the result of an order, the live one of an open order and the settled one
// of a trade record alike: two decimals with a plus sign before a gain ("+8.00", "-100.00",
// "0.00"), in bold, red for a gain, orange for none and light blue for a loss, which read on the
// dark skin and the light one. The colour follows the shown text: a result that rounds to 0.00 is
// none, without a sign.

#include "shell/TextFormat.h"

#include <QColor>
#include <QString>

QColor ResultColour(double result);
