#pragma once
// The plain pixels of a pane written straight into the chart's picture: one-pixel lines, spans
// and filled rectangles in solid colours, clipped to a rectangle. A chart repaints thousands of
// these on every tick, and the general painter spends most of its time preparing each one; what
// needs pen styles, widths, smoothing or text goes through the painter instead.

#include <QImage>
#include <QPoint>
#include <QRect>

class PaneRaster {
public:
    // `picture` is 32 bits a pixel; coordinates are the pane's, whose top-left is `origin`.
    PaneRaster(QImage &picture, QPoint origin, const QRect &clip);
    // Limits what follows to `clip` (pane coordinates) within the picture.
    void SetClip(const QRect &clip);

    // Both ends included, as the painter draws a one-pixel line.
    void VerticalLine(int x, int y0, int y1, QRgb colour);
    void HorizontalLine(int x0, int x1, int y, QRgb colour);
    void Line(QPoint from, QPoint to, QRgb colour);
    void Polyline(const QPoint *points, int count, QRgb colour);
    void Fill(const QRect &rect, QRgb colour);

private:
    void plot(int x, int y, QRgb colour)
    {
        if (x >= m_clip.left() && x <= m_clip.right() && y >= m_clip.top() && y <= m_clip.bottom())
            m_rows[y][x] = colour;
    }

    bool clipSegment(QPoint &from, QPoint &to) const;

    QRect m_clip;  // in pane coordinates
    QRect m_pictureInPane;
    // Row y of the pane, indexed by the pane's x.
    struct Rows {
        uchar *bits;
        qsizetype stride;
        QPoint origin;
        QRgb *operator[](int y) const { return reinterpret_cast<QRgb *>(bits + (y + origin.y()) * stride) + origin.x(); }
    } m_rows;
};
