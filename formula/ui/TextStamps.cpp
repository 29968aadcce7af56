#include "formula/ui/TextStamps.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

constexpr int kSmallPixels = 9;
constexpr int kLargePixels = 16;
// Scrolling through a long history makes new labels without end; starting over now and then
// keeps the set to what the view shows.
constexpr qsizetype kMostStamps = 4096;

}  // namespace

TextStamps::TextStamps()
{
    QFont font;
    font.setPixelSize(12);
    SetFont(font);
}

void TextStamps::SetFont(const QFont &font)
{
    m_fonts = {font, font, font};
    m_fonts[std::size_t(TextSize::Small)].setPixelSize(kSmallPixels);
    m_fonts[std::size_t(TextSize::Large)].setPixelSize(kLargePixels);
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        const QFontMetrics metrics(m_fonts[i]);
        m_heights[i] = metrics.height();
        m_ascents[i] = metrics.ascent();
    }
    m_stamps.clear();
}

const QImage &TextStamps::Stamp(const QString &text, QRgb ink, QRgb ground, TextSize size)
{
    const Key key{text, ink, ground, size};
    if (const auto found = m_stamps.constFind(key); found != m_stamps.cend())
        return *found;
    if (m_stamps.size() >= kMostStamps)
        m_stamps.clear();
    const std::size_t i = std::size_t(size);
    const int width = std::max(1, QFontMetrics(m_fonts[i]).horizontalAdvance(text));
    // On an opaque ground the stamp is opaque too, and drawing it is a plain copy.
    const bool opaque = qAlpha(ground) == 255;
    QImage stamp(width, m_heights[i], opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    stamp.fill(QColor::fromRgba(ground));
    QPainter painter(&stamp);
    painter.setFont(m_fonts[i]);
    painter.setPen(QColor::fromRgb(ink));
    painter.drawText(0, m_ascents[i], text);
    painter.end();
    return *m_stamps.insert(key, stamp);
}
