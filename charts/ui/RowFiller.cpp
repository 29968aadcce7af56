/*
 * Fills one-pixel-high rows. When the painter's device is a suitable QImage, it writes 32-bit
 * pixels straight into the scanlines; otherwise it uses QPainter::fillRect. The constructor picks
 * the path once. Fill and Dashes then clamp every row to the clip cut to the device's bounds.
 * Direct writes bypass the painter's clip and composition mode and always set the alpha to 0xFF.
 */
#include "charts/ui/RowFiller.h"

#include <QImage>

#include <algorithm>

RowFiller::RowFiller(QPainter &painter, const QRect &clip)
    : m_painter(painter)
    , m_clip(clip)
{
    QPaintDevice *device = painter.device();
    auto *image = device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    // Direct writes need an image of depth 32, an identity transform, and a format other than
    // premultiplied ARGB32.
    const bool plain = image && image->depth() == 32 && painter.transform().isIdentity()
                    && image->format() != QImage::Format_ARGB32_Premultiplied;
    m_image = plain ? image : nullptr;
    // Cut to the device's bounds so scanline indexes stay inside the image; a null device gives an
    // empty clip.
    m_clip &= QRect(QPoint(0, 0), device ? QSize(device->width(), device->height()) : QSize());
}

void RowFiller::Fill(int left, int right, int y, QRgb colour)
{
    left = std::max(left, m_clip.left());
    right = std::min(right, m_clip.right());
    if (y < m_clip.top() || y > m_clip.bottom() || left > right)
        return;
    if (!m_image) {
        m_painter.fillRect(left, y, right - left + 1, 1, QColor::fromRgb(colour));
        return;
    }
    auto *line = reinterpret_cast<QRgb *>(m_image->scanLine(y));
    std::fill(line + left, line + right + 1, colour | 0xFF000000);
}

void RowFiller::Dashes(int left, int right, int y, QRgb colour, int on, int off)
{
    if (!m_image || y < m_clip.top() || y > m_clip.bottom()) {
        // Every row off the image path, or outside the clip, goes through Fill, which clamps or
        // drops each dash.
        for (int start = left; start <= right; start += on + off)
            Fill(start, std::min(start + on - 1, right), y, colour);
        return;
    }
    auto *line = reinterpret_cast<QRgb *>(m_image->scanLine(y));
    const int last = std::min(right, m_clip.right());
    // Dashes start from `left`, not from the clip's left, so the pattern keeps its phase when
    // clipped: left 10, on 3, off 2, clip left 12 gives 12..12, then 15..17.
    for (int start = left; start <= last; start += on + off) {
        const int first = std::max(start, m_clip.left());
        const int end = std::min(start + on - 1, last);
        if (first <= end)
            std::fill(line + first, line + end + 1, colour | 0xFF000000);
    }
}
