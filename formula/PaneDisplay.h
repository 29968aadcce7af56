#pragma once
// What the chart tells an engine about the pane it paints, and what the paint leaves for the
// chart to read back. Plain values: the chart sets them before a repaint, the pane painter
// (formula/ui) reads them and fills in the results.

#include "formula/Comm.h"

#include <QRect>
#include <QtGlobal>

#include <memory>
#include <vector>

inline constexpr int kPaneAxisWidth = 55;   // a value axis beside the plot
inline constexpr int kPaneBottomAxis = 18;  // the time axis under the plot
inline constexpr float kNoCursorValue = -10000000.0f;

struct PaneDisplay {
    bool TitleShown = true;
    bool LeftAxis = false;
    bool RightAxis = true;
    bool BottomAxis = true;
    bool FitAll = false;           // intraday mode: the bars fill the plot instead of 240 slots
    bool MainPane = false;         // the price pane: last-close line, turning points, K-lines by default
    quint32 FrameColour = 128;     // 0x00BBGGRR, like every colour of a pane
    quint32 Background = 0;
    bool Blocks3D = true;          // gradient blocks and candle bodies
    bool SmoothLines = false;      // line outputs drawn anti-aliased
    TKStyple CandleStyle = TKStyple::ksBar;
    bool Selected = false;
    bool CursorShown = false;
    bool TurningPoints = false;    // price labels at the peaks and troughs in view
    bool Focused = false;          // the chart has the keyboard focus: the title on a purple ground
    TWeekStyle PeriodKind = TWeekStyle::wsDay;
    int Digits = 0;
    int TopY = 0;                  // the pane's top in the chart's picture
};

// What one paint leaves behind.
struct PaneResults {
    QRect PlotRect;
    float BarWidth = 0;
    int FirstBar = 0;
    float MaxValue = 0;
    float MinValue = 0;
    int CursorBar = 0;
    float CursorValue = kNoCursorValue;
};

// A drawing of the chart's drawing tools, kept in bar and price terms by the engine's drawing
// list and drawn over everything else by the pane painter.
class PaneDrawing;
using DrawingList = std::vector<std::shared_ptr<const PaneDrawing>>;
