#pragma once
// The K-line chart's geometry without its widget: how the control's height is split among its
// panes (the price pane and up to nine indicator panes) and which bars fit its width, kept so
// that the bar at the right edge stays in place when the control is widened or zoomed. `TGP`
// holds one `KLineGeometry` and asks it before every repaint. GUI thread only, like the chart.

#include <array>

inline constexpr int kMaxPanes = 10;
inline constexpr int kKLineAxisWidth = 55;      // a value axis beside the panes
inline constexpr int kKLineRightAllowance = 50; // room left empty right of the newest bar

struct PaneSplit {
    std::array<int, kMaxPanes> PaneHeights{};   // 0: not computed yet
    int IntradayPrice = 0;                      // the two parts of the intraday layout
    int IntradayVolume = 0;

    // The price pane gets two units, every other pane one; a unit is the height divided by one
    // more than the panes; the last pane takes what the division leaves.
    static PaneSplit First(int height, int techWindows);
    // Every height scaled to the new control height. A shortfall under one unit goes to the last
    // pane; a larger one (rounding over many panes) starts over with the first split.
    PaneSplit Resized(int oldHeight, int newHeight, int techWindows) const;
};

// The horizontal state of the chart: the bar width, the leftmost visible bar, and what they were
// at the last repaint.
class KLineGeometry {
public:
    int BarWidth = 5;
    int LeftBar = 0;

    // Fits the bars to a repaint of `drawWidth` pixels with value axes of the given widths on the
    // left and right, and returns how many bars show. A control too narrow for four bars halves
    // the bar width (not below 1) and drops the right allowance for this repaint. A changed
    // width or bar width keeps the bar at the right edge in place; the view never runs past the
    // newest bar, or past the `blankBarsAhead` empty bars that follow it when something (an
    // order's close) lies ahead of it. LeftBar ends within 0 .. barCount + blankBarsAhead - visible.
    int FitBars(int drawWidth, int leftAxis, int rightAxis, int barCount, int blankBarsAhead = 0);
    // A new bar width that keeps `anchorBar` `anchorOffset` pixels right of the plot's left edge
    // (the bar under the mouse stays under it), instead of keeping the right edge.
    void ZoomAround(int barWidth, int anchorBar, int anchorOffset);
    // `bars` bars came in before the first one: the view stays on the bars it showed.
    void Shift(int bars)
    {
        LeftBar += bars;
        m_previousLeftBar += bars;
    }
    // After the panes are drawn: this repaint's LeftBar is the one the next repaint keeps.
    void PanesDrawn() { m_previousLeftBar = LeftBar; }
    // Whether the last fit showed the newest bar: a new bar then moves the view along with it,
    // while a view the user moved into the past stays where it is.
    bool ShowsNewestBar() const { return m_showsNewestBar; }
    // The newest bar at the right edge from the next fit on.
    void FollowNewestBar(int barCount)
    {
        LeftBar = barCount + 1;
        m_showsNewestBar = true;
    }
    // A cleared chart starts over at the current bar width.
    void Clear();

private:
    int m_previousLeftBar = 0;
    int m_previousBarWidth = 0;   // 0: no repaint yet
    int m_previousDrawWidth = 0;
    bool m_showsNewestBar = true;
};
