/*
 * Turns a pane's size, text height and display flags into the plot rectangle and the range of
 * visible bars, then places the cursor and its read-outs inside that plot. PaneLayout::Of must run
 * first, because CursorPlacement::Of reads its First, End, BarWidth and PlotLeft.
 */
#include "formula/PaneLayout.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kIntradaySlots = 240;

}  // namespace

PaneLayout PaneLayout::Of(QSize size, int textHeight, const PaneDisplay &display, bool intraday, int barCount,
                          int firstBar, double barWidth)
{
    PaneLayout layout;
    layout.Width = size.width();
    layout.Height = size.height();
    layout.TextHeight = textHeight;
    const int h = textHeight + 2;
    layout.TitleHeight = display.TitleShown ? h : h / 2;
    layout.BottomMargin = display.BottomAxis ? kPaneBottomAxis : h / 2;
    layout.LeftAxis = display.LeftAxis ? kPaneAxisWidth : 0;
    layout.RightAxis = display.RightAxis ? kPaneAxisWidth : 0;
    const int plotWidth = std::max(0, layout.PlotRight() - layout.PlotLeft());
    if (intraday) {
        const int slotCount = display.FitAll && barCount > 0 ? barCount : kIntradaySlots;
        layout.BarWidth = double(plotWidth) / slotCount;
        layout.First = 0;
    } else {
        layout.BarWidth = barWidth;
        layout.First = std::max(0, firstBar);
    }
    // A zero, negative or NaN width becomes 1, so the division below stays finite.
    if (!(layout.BarWidth > 0))
        layout.BarWidth = 1;
    const int visible = int(std::trunc(plotWidth / layout.BarWidth));
    // End stays within 0 .. barCount, and First is then pulled down to End, so First <= End. For
    // example, a first bar of 500 on 300 bars gives the empty range 300 .. 300.
    layout.End = std::clamp(layout.First + visible, 0, std::max(0, barCount));
    layout.First = std::min(layout.First, layout.End);
    return layout;
}

CursorPlacement CursorPlacement::Of(const PaneLayout &layout, int cursorX, int cursorRow, int barCount, bool intraday)
{
    CursorPlacement cursor;
    cursor.Keyboard = cursorRow == -2;
    cursor.X = cursorX;
    if (cursor.Keyboard) {
        cursor.Bar = cursorX;
        if (!intraday) {
            // The max keeps the clamp range valid when the view is empty, that is when End - 1 <
            // First.
            cursor.Bar = std::clamp(cursorX, layout.First, std::max(layout.First, layout.End - 1));
            cursor.X = layout.X(cursor.Bar) + int(std::trunc(layout.BarWidth / 2)) - (layout.BarWidth > 8 ? 1 : 0);
        }
        return cursor;
    }
    // Example: PlotLeft 55, BarWidth 6, First 100 and x 80 give trunc(25 / 6) = 4, so bar 104. A
    // negative result becomes First, and a bar past the data stops at barCount - 1.
    const int bar = int(std::trunc((cursorX - layout.PlotLeft()) / layout.BarWidth)) + layout.First;
    cursor.Bar = bar < 0 ? layout.First : std::min(bar, std::max(0, barCount - 1));
    return cursor;
}

int ValueReadoutRow(int row, int textHeight, int paneHeight)
{
    int top = row;
    // Example: pane 200 high, text 14, row 195. The box would reach 207, so it moves up to row
    // 187.
    if (row + textHeight - 2 > paneHeight)
        top = paneHeight - textHeight + 1;
    return std::max(top, 7);
}

int TimeReadoutCentre(int cursorX, int halfWidth, int plotLeft, int plotRight)
{
    // The right edge is tested first, so a read-out too wide for the plot sticks to the right
    // edge.
    if (cursorX + halfWidth + 3 > plotRight)
        return plotRight - halfWidth - 2;
    if (cursorX - halfWidth < plotLeft)
        return plotLeft + halfWidth + 1;
    return cursorX;
}
