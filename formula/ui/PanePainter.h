#pragma once
// Paints one pane of a K-line chart from its formula engine: the frame, the value axis, the
// title and legend, every output of the engine's last run in its style, the K-lines with their
// marks, the time axis, the cursor with its read-outs, and last the engine's drawing list. The
// background is the caller's.

#include "formula/PaneLayout.h"
#include "formula/PaneScale.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class QImage;
class QPainter;
class TGS;
class TextStamps;

// Where a pane is painted: the chart's picture (32 bits a pixel), a painter on it moved to the
// pane's top-left corner, that corner, and the texts the chart's repaints share.
struct PaneCanvas {
    QImage &Picture;
    QPainter &Painter;
    QPoint Origin;
    TextStamps &Texts;
};

struct PaneRequest {
    int FirstBar = 0;
    int CursorX = -1;    // -1: no cursor
    int CursorRow = -1;  // -1: no row in this pane; -2: the keyboard cursor, CursorX is a bar
    double BarWidth = 5;
    QRect Covered;  // a part of the pane under a widget over the chart; the price marks keep clear
};

// What a paint drew, for the tools and tests that read a chart without looking at it.
struct PaneReport {
    QRect Plot;
    int First = 0;
    int Last = -1;  // the last visible bar
    double BarWidth = 0;
    double Max = 0;
    double Min = 0;
    QStringList AxisLabels;
    QString Divisor;  // empty for a divisor of 1
    QList<QPair<int, QString>> TimeLabels;
    bool Cursor = false;
    int CursorBar = 0;
    QString ValueReadout;
    QString TimeReadout;
    QRect HighMark;  // the texts of the highest and lowest price in view; empty when not drawn
    QRect LowMark;
};

// Where the drawings of the chart's drawing tools land: the pane's layout and scale.
struct PaneFrame {
    const PaneLayout &Layout;
    const PaneScale &Scale;

    int Y(double value) const { return Scale.YOf(value, Layout.Height, Layout.BottomMargin, Layout.PlotHeight()); }
};

// A drawing of the chart's drawing tools, drawn over everything else.
class PaneDrawing {
public:
    virtual ~PaneDrawing() = default;
    virtual void Draw(QPainter &painter, const PaneFrame &frame) const = 0;
};

// Paints the pane `size` big and leaves its results in the engine (TGS::Painted). Returns false
// when only the frame and title were drawn: a pane too low, without bars or without values.
bool PaintPane(TGS &engine, const PaneCanvas &canvas, QSize size, const PaneRequest &request,
               PaneReport *report = nullptr);
