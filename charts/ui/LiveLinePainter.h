#pragma once
// The picture of one pass of the live line: frame and grid, price labels, captions, time labels,
// the current-price line while the feed is alive, and the red line through the ticks.

#include "charts/LiveLine.h"

#include <QColor>
#include <QList>
#include <QPoint>

class QImage;

struct LiveLineColors {
    QColor back;
    QColor font;
};

inline constexpr QColor kLiveLineFrameColor(0x00, 0x5A, 0xB5);
inline constexpr QColor kLiveLineGridColor(0xA6, 0xCA, 0xF0);
inline constexpr QColor kLiveLineCurrentPriceColor(0x00, 0x80, 0x00);
inline constexpr QColor kLiveLineColor(0xFF, 0x00, 0x00);

// Paints over the whole of `picture`, which has the layout's size.
void PaintLiveLine(QImage &picture, const LiveLineColors &colors, const LiveLine &line, const QList<QPoint> &points,
                   const LiveLineLayout &layout, bool feedAlive);
