#pragma once
// Texts a chart draws again and again (axis labels, titles, time labels), each drawn once into a
// small picture and stamped from then on: copying a picture costs a fraction of laying out and
// drawing its glyphs. The chart keeps one set for all its panes. GUI thread only.

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>

#include <array>

enum class TextSize { Normal, Small, Large };  // labels and titles, the time axis, turning points

class TextStamps {
public:
    TextStamps();
    // The font of the normal size; the small and large sizes follow it.
    void SetFont(const QFont &font);
    const QFont &Font(TextSize size) const { return m_fonts[std::size_t(size)]; }
    int TextHeight(TextSize size = TextSize::Normal) const { return m_heights[std::size_t(size)]; }

    // `text` in `ink` on `ground` (transparent when its alpha is 0), exactly as wide as the text.
    const QImage &Stamp(const QString &text, QRgb ink, QRgb ground = 0, TextSize size = TextSize::Normal);
    int Width(const QString &text, TextSize size = TextSize::Normal)
    {
        return Stamp(text, qRgb(255, 255, 255), 0, size).width();
    }

private:
    struct Key {
        QString text;
        QRgb ink;
        QRgb ground;
        TextSize size;
        bool operator==(const Key &) const = default;
    };
    friend size_t qHash(const Key &key, size_t seed) { return qHashMulti(seed, key.text, key.ink, key.ground, int(key.size)); }

    std::array<QFont, 3> m_fonts;
    std::array<int, 3> m_heights{};
    std::array<int, 3> m_ascents{};
    QHash<Key, QImage> m_stamps;
};
