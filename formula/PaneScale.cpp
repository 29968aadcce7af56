/*
 * Gathers the scale ends from the visible values of each series; Finish then applies the pane's
 * adjustments once. RowsOf maps the final ends to pixel rows, and AxisFormat picks the axis's
 * number format from the maximum. Call Include for each series, then Finish, then RowsOf.
 */
#include "formula/PaneScale.h"

#include <algorithm>
#include <cmath>

PaneScale::PaneScale(const Adjustments &adjustments)
    : m_adjustments(adjustments)
{
    // Both ends start at the reference price, so the scale always contains it.
    if (m_adjustments.intradayMainPane && m_adjustments.refPrice != kNoValue)
        Max = Min = m_adjustments.refPrice;
}

void PaneScale::Include(std::span<const double> visibleValues)
{
    for (const double value : visibleValues) {
        if (value == kNoValue)
            continue;
        Max = std::max(Max, value);
        Min = std::min(Min, value);
    }
}

void PaneScale::Finish()
{
    // Example: with a stick output, Max 10 and Min 2 become Min 0 and Max 10.005.
    if (m_adjustments.hasStick && Min > 0)
        Min = 0;
    if (m_adjustments.intradayMainPane)
        Min *= 0.995;
    Max *= 1.0005;
    // An end that is zero to four decimals snaps: Max to 0 and Min to -0.001. This keeps a range
    // even when every value is zero.
    if (std::trunc(Max * 10000) == 0)
        Max = 0;
    if (std::trunc(Min * 10000) == 0)
        Min = -0.001;
}

PaneScale::Rows PaneScale::RowsOf(int height, int bottomMargin, int plotHeight) const
{
    const double range = Max - Min;
    return {Min, range == 0 ? 0 : plotHeight / range, height - bottomMargin};
}

int ValueAxisParts(int plotHeight, int textHeight)
{
    // Example: 100 pixels gives 2 parts. A 30-pixel plot with text 12 gives min(8, 30 / 18 + 1) =
    // 2.
    const int parts = plotHeight / 35;
    if (parts > 0)
        return parts;
    return std::min(8, plotHeight / (textHeight + 6) + 1);
}

AxisFormat AxisFormat::For(double max, int digits)
{
    digits = std::clamp(digits, 0, 10);
    const int length = int(QString::asprintf("%.0f", max).size());  // a minus sign counts
    if (length >= 13)
        return {QStringLiteral("%8.2f"), 1};
    // Example: max 123456789 prints as 9 characters, so the divisor is 100 and the format is
    // "%7.<digits>f".
    const double divisor = length > 7 ? std::pow(10.0, length - 7) : 1;
    const int width = length >= 6 ? 7 : length;
    return {QString::asprintf("%%%d.%df", width, digits), divisor};
}

QString AxisFormat::Label(double value) const
{
    return QString::asprintf(format.toLatin1().constData(), value / divisor);
}

QString AxisFormat::DivisorText() const
{
    const auto whole = qint64(divisor);
    if (whole > 9999)
        return QStringLiteral("×%1万").arg(whole / 10000);
    return QStringLiteral("×%1").arg(whole);
}
