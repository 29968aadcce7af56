/*
 * Turns a pane's layout and scale into a DrawingView, strokes the parts of a drawing shape, and
 * paints a stored line by mapping its two bar-and-price points to pixels at each repaint.
 */
#include "charts/ui/ChartDrawings.h"

#include "formula/ui/PaneColours.h"

#include <QFontMetrics>
#include <QPainter>

DrawingView DrawingViewOf(const PaneFrame &frame)
{
    const PaneLayout &layout = frame.Layout;
    return {layout.PlotLeft(), layout.PlotTop(), layout.PlotRight(), layout.PlotBottom(), layout.BarWidth,
            layout.First, frame.Scale.Max, frame.Scale.Min};
}

DrawingView DrawingViewOf(const PaneResults &painted)
{
    const QRect &plot = painted.PlotRect;
    // Right and bottom are taken as left plus width and top plus height, which is one past QRect's
    // own right() and bottom(); this matches the PaneFrame variant's plot edges.
    return {plot.left(), plot.top(), plot.left() + plot.width(), plot.top() + plot.height(), painted.BarWidth,
            painted.FirstBar, painted.MaxValue, painted.MinValue};
}

void StrokeShape(QPainter &painter, const std::vector<ShapePart> &parts, QColor colour, int penWidth)
{
    const int ascent = painter.fontMetrics().ascent();
    for (const ShapePart &part : parts) {
        if (part.What == ShapePart::Type::Label) {
            painter.setPen(colour);
            // drawText takes a baseline point, so the ascent moves the label from its top-left
            // corner down to the baseline.
            painter.drawText(part.TopLeft + QPoint(0, ascent), part.Text);
            continue;
        }
        // Dotted parts use a dotted pen; every other line part is drawn solid.
        painter.setPen(QPen(colour, penWidth, part.What == ShapePart::Type::DottedLine ? Qt::DotLine : Qt::SolidLine));
        painter.drawLine(part.Line);
    }
}

void StoredDrawing::Draw(QPainter &painter, const PaneFrame &frame) const
{
    const DrawingView view = DrawingViewOf(frame);
    const QPoint p1 = MapPoint(m_line.Bar1, m_line.Price1, view);
    const QPoint p2 = MapPoint(m_line.Bar2, m_line.Price2, view);
    const int textHeight = QFontMetrics(painter.font()).height();
    // The pen is at least one pixel wide, even when the stored width is zero or negative.
    StrokeShape(painter, DrawingShape(m_line.Kind, p1, p2, view, ShapeOf::Stored, textHeight, m_line.Text),
                ColourOfBgr(m_line.Colour), std::max(1, m_line.PenWidth));
}
