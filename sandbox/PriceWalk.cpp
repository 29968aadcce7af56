#include "sandbox/PriceWalk.h"

#include <cmath>

namespace {

// Walks of scales 1 s, 2 s, 4 s ... 2^20 s (about 12 days), each weighted by the square root of
// its scale as a Brownian motion's increments are.
constexpr int kLevels = 21;
constexpr double kSecondsPerDay = 86400.0;

quint64 mix(quint64 value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    value ^= value >> 33;
    value *= 0xc4ceb9fe1a85ec53ULL;
    value ^= value >> 33;
    return value;
}

double floorDiv(qint64 value, qint64 divisor, double &fraction)
{
    const qint64 cell = value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
    fraction = double(value - cell * divisor) / double(divisor);
    return double(cell);
}

}  // namespace

double PriceWalk::latticeValue(int symbol, int level, qint64 cell) const
{
    const quint64 key = mix(m_seed ^ mix(quint64(symbol) * 0x9e3779b97f4a7c15ULL ^ quint64(level) << 56) ^ quint64(cell));
    return double(key >> 11) / double(1ULL << 53) * 2.0 - 1.0;  // uniform in [-1, 1)
}

// Sum of smoothly interpolated noise over all scales; its spread over a day is about 1.
double PriceWalk::walk(int symbol, qint64 second) const
{
    double sum = 0;
    double dayScaleWeight = 0;
    for (int level = 0; level < kLevels; ++level) {
        const qint64 scale = qint64(1) << level;
        double fraction = 0;
        const qint64 cell = qint64(floorDiv(second, scale, fraction));
        const double smooth = fraction * fraction * (3 - 2 * fraction);
        const double value = latticeValue(symbol, level, cell) * (1 - smooth) + latticeValue(symbol, level, cell + 1) * smooth;
        const double weight = std::sqrt(double(scale));
        sum += value * weight;
        if (double(scale) <= kSecondsPerDay)
            dayScaleWeight += weight;
    }
    return sum / dayScaleWeight;
}

double PriceWalk::price(int symbol, qint64 second, double basePrice, double dailyMove, int digits) const
{
    const double unrounded = basePrice * std::exp(dailyMove * walk(symbol, second));
    const double scale = std::pow(10.0, digits);
    return std::round(unrounded * scale) / scale;
}
