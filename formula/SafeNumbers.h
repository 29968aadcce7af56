#pragma once
// Conversions of doubles to integers that stay defined for any value (NaN, infinities, values
// beyond the integer range): formulas may compute anything.

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <limits>

namespace safe {

// Toward zero, clamped to the 64-bit range; NaN gives 0.
inline qint64 truncated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

// Toward zero, clamped to the 32-bit range; NaN gives 0.
inline int truncatedInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::clamp(std::trunc(value), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

// A value that is not finite stored as 0, the result chosen for the functions' domain errors.
inline double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace safe
