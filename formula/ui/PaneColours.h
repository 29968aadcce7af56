#pragma once
// Colours of the formula language (0x00BBGGRR) as the painter's colours, and the gradient fill
// behind backgrounds, 3-D candle bodies and 3-D blocks.

#include "formula/Comm.h"

#include <QColor>
#include <QImage>
#include <QtGlobal>

inline QColor ColourOfBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

inline QRgb RgbOfBgr(quint32 bgr)
{
    return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Fills the whole image (32 bits a pixel) from colour `a` to colour `b` (both 0x00BBGGRR) in `style`: wNone is
// plain `a`; the sides and corners put `a` at the named edge or corner; wCenter puts `a` in the
// middle and `b` on the border.
void GradientFill(QImage &image, quint32 a, quint32 b, BackStyle style);
