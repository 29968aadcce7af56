#pragma once
// The drawings of the chart's drawing tools as a pane draws them: a stored drawing keeps its
// points as bars and prices and strokes its shape wherever they land at each repaint; the
// preview under the mouse strokes the same shape between two pixels.

#include "charts/DrawingShapes.h"
#include "formula/ui/PanePainter.h"

class QPainter;

// The plot and scale of a pane's paint, for mapping the drawings' points.
DrawingView DrawingViewOf(const PaneFrame &frame);
DrawingView DrawingViewOf(const PaneResults &painted);

// Strokes the lines (solid or dotted) and writes the labels of a shape.
void StrokeShape(QPainter &painter, const std::vector<ShapePart> &parts, QColor colour, int penWidth);

class StoredDrawing : public PaneDrawing {
public:
    explicit StoredDrawing(const XXLine &line)
        : m_line(line)
    {
    }

    const XXLine &Line() const { return m_line; }
    void Draw(QPainter &painter, const PaneFrame &frame) const override;

private:
    XXLine m_line;
};
