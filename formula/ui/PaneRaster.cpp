/*
 * Writes pixels straight into the chart's picture in pane coordinates: vertical and horizontal
 * runs, filled rectangles, lines and polylines. Every write stays inside a clip rectangle that
 * SetClip cuts to the picture's own rectangle moved into pane coordinates. Line first cuts its
 * segment to that clip, hands straight segments to the run methods and draws the rest pixel by
 * pixel.
 */
#include "formula/ui/PaneRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

PaneRaster::PaneRaster(QImage &picture, QPoint origin, const QRect &clip)
    : m_pictureInPane(picture.rect().translated(-origin))
    , m_rows{picture.bits(), picture.bytesPerLine(), origin}
{
    SetClip(clip);
}

void PaneRaster::SetClip(const QRect &clip)
{
    // A clip reaching past the picture is cut back here, so the row and column indexes the
    // painters use always fall inside the picture.
    m_clip = clip & m_pictureInPane;
}

void PaneRaster::VerticalLine(int x, int y0, int y1, QRgb colour)
{
    if (x < m_clip.left() || x > m_clip.right())
        return;
    // The ends may come in either order; with clip top 0, y0 = 5 and y1 = -3 paint rows 0 to 5.
    const int top = std::max(std::min(y0, y1), m_clip.top());
    const int bottom = std::min(std::max(y0, y1), m_clip.bottom());
    for (int y = top; y <= bottom; ++y)
        m_rows[y][x] = colour;
}

void PaneRaster::HorizontalLine(int x0, int x1, int y, QRgb colour)
{
    if (y < m_clip.top() || y > m_clip.bottom())
        return;
    const int left = std::max(std::min(x0, x1), m_clip.left());
    const int right = std::min(std::max(x0, x1), m_clip.right());
    // A run wholly left or right of the clip leaves left past right, and the fill is skipped.
    if (left <= right)
        std::fill(m_rows[y] + left, m_rows[y] + right + 1, colour);
}

void PaneRaster::Fill(const QRect &rect, QRgb colour)
{
    // normalized lets a rectangle of negative width or height fill too; an empty intersection has
    // no rows to loop over.
    const QRect area = rect.normalized() & m_clip;
    for (int y = area.top(); y <= area.bottom(); ++y)
        std::fill(m_rows[y] + area.left(), m_rows[y] + area.right() + 1, colour);
}

// Cuts a segment to the clip rectangle (Liang and Barsky), so that a value far off the scale
// costs no more than the pixels that show. False when nothing of it shows.
bool PaneRaster::clipSegment(QPoint &from, QPoint &to) const
{
    const auto inside = [this](QPoint p) {
        return p.x() >= m_clip.left() && p.x() <= m_clip.right() && p.y() >= m_clip.top() && p.y() <= m_clip.bottom();
    };
    if (inside(from) && inside(to))
        return true;
    const double x0 = from.x(), y0 = from.y(), dx = to.x() - x0, dy = to.y() - y0;
    // The segment is from + t·(to − from), so enter and leave bound the part of t, from 0 to 1,
    // that lies inside.
    double enter = 0, leave = 1;
    // p is the step toward the outside of one edge and q the distance inside it. With p = 0 the
    // segment runs along that edge and shows only if q ≥ 0.
    const auto edge = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double t = q / p;
        if (p < 0)
            enter = std::max(enter, t);
        else
            leave = std::min(leave, t);
        return enter <= leave;
    };
    if (!edge(-dx, x0 - m_clip.left()) || !edge(dx, m_clip.right() - x0) || !edge(-dy, y0 - m_clip.top())
        || !edge(dy, m_clip.bottom() - y0))
        return false;
    to = QPoint(int(std::lround(x0 + leave * dx)), int(std::lround(y0 + leave * dy)));
    from = QPoint(int(std::lround(x0 + enter * dx)), int(std::lround(y0 + enter * dy)));
    return true;
}

// Bresenham's line: every pixel of the segment, both ends included.
void PaneRaster::Line(QPoint from, QPoint to, QRgb colour)
{
    if (!clipSegment(from, to))
        return;
    if (from.x() == to.x())
        return VerticalLine(from.x(), from.y(), to.y(), colour);
    if (from.y() == to.y())
        return HorizontalLine(from.x(), to.x(), from.y(), colour);
    int x = from.x(), y = from.y();
    // dy is kept negative so one error term tracks both axes. From (0,0) to (3,1): error starts at
    // 2, and the pixels are (0,0), (1,0), (2,1), (3,1).
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        plot(x, y, colour);
        if (x == to.x() && y == to.y())
            return;
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += sx;
        }
        if (doubled <= dx) {
            error += dx;
            y += sy;
        }
    }
}

void PaneRaster::Polyline(const QPoint *points, int count, QRgb colour)
{
    // Fewer than two points draw nothing; each inner point is drawn twice, once per segment.
    for (int i = 1; i < count; ++i)
        Line(points[i - 1], points[i], colour);
}
