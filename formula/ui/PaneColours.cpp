/*
 * Paints gradients pixel by pixel into a 32-bit QImage, mixing the two colours channel by channel
 * through blend. GradientFill chooses by style: the sides fill whole columns or rows, the corners
 * compute a blend per pixel from the distance along both edges, and the centre style draws nested
 * rectangle outlines from the border inwards. Colours stay 0x00BBGGRR throughout, since blend
 * passes the low byte to qRgb as red.
 */
#include "formula/ui/PaneColours.h"

#include <algorithm>
#include <cmath>

namespace {

// a - t × (a - b) / span per channel, rounded; `t` runs from 0 (a) to `span` (b).
QRgb blend(quint32 a, quint32 b, double t, double span)
{
    const auto channel = [&](int shift) {
        const double from = (a >> shift) & 0xFF;
        const double to = (b >> shift) & 0xFF;
        // Example: from 200 to 100 with t = 1 of span 4 gives 200 − 100 / 4 = 175. A t outside 0 …
        // span overshoots, which the clamp keeps within 0 … 255.
        return std::clamp(int(std::lround(from - t * (from - to) / span)), 0, 255);
    };
    return qRgb(channel(0), channel(8), channel(16));
}

void fillColumn(QImage &image, int x, int fromRow, int toRow, QRgb colour)
{
    // Rows are clipped to the image but x is not, so callers pass a column inside it; fillRow
    // likewise trusts y.
    for (int y = std::max(0, fromRow); y < std::min(image.height(), toRow); ++y)
        reinterpret_cast<QRgb *>(image.scanLine(y))[x] = colour;
}

void fillRow(QImage &image, int y, int fromColumn, int toColumn, QRgb colour)
{
    QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = std::max(0, fromColumn); x < std::min(image.width(), toColumn); ++x)
        line[x] = colour;
}

void fillCentre(QImage &image, quint32 a, quint32 b)
{
    const int w = image.width();
    const int h = image.height();
    const double halfW = w / 2.0;
    const double halfH = h / 2.0;
    // Column l from each side and row o from top and bottom take t = half − distance, so the outer
    // ring is b and the centre nears a. Insets scaled by the aspect ratio make each ring a
    // rectangle. The rows pass runs second and overwrites pixels where it crosses the columns.
    for (int l = 0; l <= int(std::lround(halfW)); ++l) {
        const int inset = int(std::lround(l * double(h) / w));
        const QRgb colour = blend(a, b, halfW - l, halfW);
        for (const int x : {l, w - 1 - l})
            if (x >= 0 && x < w)
                fillColumn(image, x, inset, h - inset, colour);
    }
    for (int o = 0; o <= int(std::lround(halfH)); ++o) {
        const int inset = int(std::lround(o * double(w) / h));
        const QRgb colour = blend(a, b, halfH - o, halfH);
        for (const int y : {o, h - 1 - o})
            if (y >= 0 && y < h)
                fillRow(image, y, inset, w - inset, colour);
    }
}

// The corner styles: t grows with the distance from the named corner along both edges.
void fillFromCorner(QImage &image, quint32 a, quint32 b, bool fromRight, bool fromBottom)
{
    const int w = image.width();
    const int h = image.height();
    // t = d/2 × (p/w + q/h): 0 at the named corner, d at the opposite one. Example w = 100, h =
    // 50: d ≈ 111.8, and the pixel (50, 25) gets t ≈ 55.9, half way.
    const double d = std::sqrt(double(w) * w + double(h) * h);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double q = fromBottom ? h - y : y;
        for (int x = 0; x < w; ++x) {
            const double p = fromRight ? w - x : x;
            const double t = d / 2 * (p + q * w / h) / w;
            line[x] = blend(a, b, t, d);
        }
    }
}

}  // namespace

void GradientFill(QImage &image, quint32 a, quint32 b, BackStyle style)
{
    const int w = image.width();
    const int h = image.height();
    // An empty image is left untouched.
    if (w <= 0 || h <= 0)
        return;
    switch (style) {
    case BackStyle::wNone:
        // Blending a with itself only converts it from 0x00BBGGRR to a QRgb.
        image.fill(blend(a, a, 0, 1));
        return;
    case BackStyle::wLeft:
    case BackStyle::wRight:
        // wLeft puts t = 0 (a) at column 0; wRight puts t = w (b) there, so a is approached
        // towards the right edge.
        for (int x = 0; x < w; ++x)
            fillColumn(image, x, 0, h, blend(a, b, style == BackStyle::wLeft ? x : w - x, w));
        return;
    case BackStyle::wTop:
    case BackStyle::wBottom:
        for (int y = 0; y < h; ++y)
            fillRow(image, y, 0, w, blend(a, b, style == BackStyle::wTop ? y : h - y, h));
        return;
    case BackStyle::wLeftTop:
        return fillFromCorner(image, a, b, false, false);
    case BackStyle::wLeftBottom:
        return fillFromCorner(image, a, b, false, true);
    case BackStyle::wRightTop:
        return fillFromCorner(image, a, b, true, false);
    case BackStyle::wRightBottom:
        return fillFromCorner(image, a, b, true, true);
    case BackStyle::wCenter:
        return fillCentre(image, a, b);
    }
}
