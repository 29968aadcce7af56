#pragma once
// Where things go in one pane: the plot rectangle inside the title row, the value axes and the
// time axis, where each visible bar stands, and where the cursor and its read-outs land. Pure
// arithmetic on the pane's size and the text height, shared by the pane painter and its tests.

#include "formula/PaneDisplay.h"

#include <QRect>
#include <QSize>

struct PaneLayout {
    int Width = 0;
    int Height = 0;
    int TextHeight = 0;   // of "H" in the pane's font
    int TitleHeight = 0;
    int BottomMargin = 0;
    int LeftAxis = 0;
    int RightAxis = 0;
    double BarWidth = 1;  // u: pixels per bar, a real number in intraday mode
    int First = 0;        // first visible bar
    int End = 0;          // one past the last visible bar

    // `barWidth` is the chart's request; intraday mode fits 240 slots (or every bar) instead.
    static PaneLayout Of(QSize size, int textHeight, const PaneDisplay &display, bool intraday, int barCount,
                         int firstBar, double barWidth);

    int PlotLeft() const { return LeftAxis; }
    int PlotRight() const { return Width - RightAxis; }
    int PlotTop() const { return TitleHeight; }
    int PlotBottom() const { return Height - BottomMargin; }
    int PlotHeight() const { return PlotBottom() - PlotTop(); }
    QRect Plot() const { return QRect(PlotLeft(), PlotTop(), PlotRight() - PlotLeft(), PlotHeight()); }
    // Too low for anything but the frame and the title.
    bool TooLow() const { return Height < TitleHeight + BottomMargin + 5; }

    // Inline: a repaint asks these for every visible bar of every output.
    int X(int bar) const { return LeftAxis + int(BarWidth * (bar - First)); }  // the bar's left edge
    int Centre(int bar) const { return X(bar) + int(BarWidth / 2); }  // lines and the time axis
    int BodyWidth() const  // w, truncated: u, u - 1 above 2, u - 2 above 8
    {
        return int(BarWidth > 8 ? BarWidth - 2 : BarWidth > 2 ? BarWidth - 1 : BarWidth);
    }
    int BodyCentre(int bar) const { return X(bar) + BodyWidth() / 2; }  // candles and sticks
};

// The cursor as one paint places it. `cursorRow` -2 is the keyboard cursor: `cursorX` then holds
// a bar index.
struct CursorPlacement {
    int X = -1;
    int Bar = 0;
    bool Keyboard = false;

    static CursorPlacement Of(const PaneLayout &layout, int cursorX, int cursorRow, int barCount, bool intraday);
};

// The top row of the cursor's value box for a cursor row `row`: kept inside the pane and at least 7.
int ValueReadoutRow(int row, int textHeight, int paneHeight);
// The centre of the time read-out, `halfWidth` either side, moved inside the plot near its edges.
int TimeReadoutCentre(int cursorX, int halfWidth, int plotLeft, int plotRight);
