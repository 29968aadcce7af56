#pragma once
// Pixel rows filled straight into the chart's picture when painting into one: a chart may hold
// many orders and alerts, and a painter's fill or patterned line costs far more than the row
// itself. Painting into anything else, it fills with the painter.

#include <QPainter>
#include <QRect>
#include <QRgb>

class RowFiller {
public:
    // Rows are kept inside `clip`.
    RowFiller(QPainter &painter, const QRect &clip);

    // One pixel row from `left` to `right` at `y`.
    void Fill(int left, int right, int y, QRgb colour);
    // The same row in dashes: `on` pixels drawn, `off` left, from `left` on.
    void Dashes(int left, int right, int y, QRgb colour, int on, int off);

private:
    QPainter &m_painter;
    QRect m_clip;
    QImage *m_image = nullptr;
};
