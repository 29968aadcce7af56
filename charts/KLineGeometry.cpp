/*
 * Splits the control's height among the price and indicator panes, and fits bars to its width.
 * PaneSplit::First builds a split from nothing; Resized scales an existing split and falls back to
 * First when there is none or rounding leaves too much over. KLineGeometry keeps the draw width,
 * bar width and LeftBar of the previous repaint, and FitBars measures against them to hold the
 * right-edge bar in place. ZoomAround and Clear reset that memory, and PanesDrawn must follow each
 * repaint so the next fit starts from it.
 */
#include "charts/KLineGeometry.h"

#include <algorithm>
#include <cstdint>

PaneSplit PaneSplit::First(int height, int techWindows)
{
    techWindows = std::clamp(techWindows, 1, kMaxPanes);
    PaneSplit split;
    split.IntradayPrice = techWindows > 1 ? height * 2 / 3 : height;
    split.IntradayVolume = height - split.IntradayPrice;
    // Height 502 with 3 panes gives a unit of 125 and panes of 250, 125 and 125; the 2 pixels left
    // over go to the last pane, making it 127.
    const int unit = height / (techWindows + 1);
    split.PaneHeights[0] = 2 * unit;
    for (int pane = 1; pane < techWindows; ++pane)
        split.PaneHeights[pane] = unit;
    const int used = 2 * unit + (techWindows - 1) * unit;
    split.PaneHeights[techWindows - 1] += height - used;
    return split;
}

PaneSplit PaneSplit::Resized(int oldHeight, int newHeight, int techWindows) const
{
    techWindows = std::clamp(techWindows, 1, kMaxPanes);
    if (PaneHeights[0] == 0 || oldHeight <= 0)
        return First(newHeight, techWindows);
    PaneSplit split;
    int used = 0;
    for (int pane = 0; pane < techWindows; ++pane) {
        // The 64-bit product keeps a tall pane times a tall control from overflowing. Truncation
        // can leave the sum below newHeight.
        split.PaneHeights[pane] = int(std::int64_t(PaneHeights[pane]) * newHeight / oldHeight);
        used += split.PaneHeights[pane];
    }
    split.IntradayPrice = int(std::int64_t(IntradayPrice) * newHeight / oldHeight);
    split.IntradayVolume = newHeight - split.IntradayPrice;
    const int shortfall = newHeight - used;
    if (shortfall <= 0)
        return split;
    // The shortfall is compared with one unit of the new height, the same unit First would use.
    if (shortfall < newHeight / (techWindows + 1)) {
        split.PaneHeights[techWindows - 1] += shortfall;
        return split;
    }
    return First(newHeight, techWindows);
}

int KLineGeometry::FitBars(int drawWidth, int leftAxis, int rightAxis, int barCount, int blankBarsAhead)
{
    const int plotWidth = drawWidth - leftAxis - rightAxis;
    BarWidth = std::max(BarWidth, 1);
    // Width 600 with axes of 55 on each side and BarWidth 5 gives (490 - 50) / 5 = 88 visible
    // bars.
    int visible = (plotWidth - kKLineRightAllowance) / BarWidth;
    if (visible < 4) {
        BarWidth = std::max(BarWidth / 2, 1);
        visible = plotWidth / BarWidth;
    }
    // Both corrections start from the last repaint's LeftBar: the bar that was at the right edge
    // then is at the right edge now.
    if (drawWidth != m_previousDrawWidth) {
        // The old plot width divided by the old bar width gives the bar that was at the right edge
        // last time. Subtracting the new visible count puts that bar at the right edge again.
        if (m_previousDrawWidth > 0 && m_previousBarWidth > 0)
            LeftBar = m_previousLeftBar + (m_previousDrawWidth - leftAxis - rightAxis) / m_previousBarWidth - visible;
        m_previousDrawWidth = drawWidth;
    }
    if (BarWidth != m_previousBarWidth) {
        if (m_previousBarWidth > 0)
            LeftBar = m_previousLeftBar + plotWidth / m_previousBarWidth - visible;
        m_previousBarWidth = BarWidth;
    }
    // The newest bar stays in view however far ahead a close lies.
    const int axisBars = barCount + std::clamp(blankBarsAhead, 0, std::max(visible - 1, 0));
    if (axisBars < visible + LeftBar)
        LeftBar = axisBars - visible;
    LeftBar = std::max(LeftBar, 0);
    m_showsNewestBar = LeftBar + visible >= barCount;
    return std::max(visible, 0);
}

void KLineGeometry::ZoomAround(int barWidth, int anchorBar, int anchorOffset)
{
    BarWidth = std::max(barWidth, 1);
    // With BarWidth 10 and anchorOffset 100, LeftBar lands 10 bars before the anchor. The previous
    // values are set so the next FitBars does not shift it again.
    LeftBar = std::max(0, anchorBar - anchorOffset / BarWidth);
    m_previousBarWidth = BarWidth;
    m_previousLeftBar = LeftBar;
}

void KLineGeometry::Clear()
{
    LeftBar = 0;
    m_previousLeftBar = 0;
    // With the previous bar width equal to the current one, the next FitBars makes no bar-width
    // correction unless it halves the width itself.
    m_previousBarWidth = BarWidth;
    m_showsNewestBar = true;
}
