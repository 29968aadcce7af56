/*
 * Draws each 13-pixel icon with QPainter, antialiased, on a transparent premultiplied ARGB image,
 * and keeps all nine in a static array made on the first PaneIcon call for a valid type. Types 1
 * to 8 each have their own drawing; type 9 falls to the default red disc. Types outside 1 to 9
 * return null before the icons are built.
 */
#include "formula/ui/PaneIcons.h"

#include <QPainter>
#include <QPolygon>

#include <array>

namespace {

constexpr int kSize = 13;
constexpr int kTypes = 9;

QImage drawIcon(int type)
{
    QImage icon(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor red(255, 0, 0), green(0, 200, 0), yellow(255, 255, 0), cyan(0, 255, 255), white(255, 255, 255);
    // Both arrows share one outline mirrored top to bottom: a full-width head and a shaft 4 pixels
    // wide.
    const auto arrow = [&](bool up, const QColor &colour) {
        const QPolygon shape = up ? QPolygon({{6, 0}, {12, 6}, {8, 6}, {8, 12}, {4, 12}, {4, 6}, {0, 6}})
                                  : QPolygon({{6, 12}, {12, 6}, {8, 6}, {8, 0}, {4, 0}, {4, 6}, {0, 6}});
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPolygon(shape);
    };
    switch (type) {
    case 1: arrow(true, red); break;
    case 2: arrow(false, green); break;
    case 3:
        painter.setPen(QPen(red, 2));
        // With the 2-pixel pen the ring spans 0.5 to 12.5, so it stays inside the 13-pixel square.
        painter.drawEllipse(QRectF(1.5, 1.5, 10, 10));
        break;
    case 4:
        painter.setPen(QPen(green, 2));
        painter.drawLine(2, 2, 10, 10);
        painter.drawLine(10, 2, 2, 10);
        break;
    case 5:
        painter.setPen(Qt::NoPen);
        painter.setBrush(yellow);
        painter.drawPolygon(QPolygon({{6, 0}, {8, 4}, {12, 5}, {9, 8}, {10, 12}, {6, 10}, {2, 12}, {3, 8}, {0, 5}, {4, 4}}));
        break;
    case 6:
        painter.setPen(Qt::NoPen);
        painter.setBrush(cyan);
        painter.drawPolygon(QPolygon({{6, 0}, {12, 6}, {6, 12}, {0, 6}}));
        break;
    case 7:
        painter.setPen(QPen(white, 2));
        painter.drawLine(6, 1, 6, 11);
        painter.drawLine(1, 6, 11, 6);
        break;
    case 8:
        painter.setPen(QPen(white, 2));
        painter.drawLine(1, 6, 11, 6);
        break;
    default:
        painter.setPen(Qt::NoPen);
        painter.setBrush(red);
        painter.drawEllipse(QRectF(2, 2, 9, 9));
        break;
    }
    return icon;
}

}  // namespace

const QImage *PaneIcon(int type)
{
    if (type < 1 || type > kTypes)
        return nullptr;
    // A function-local static is initialised once, on first use, so the icons are drawn only once.
    static const std::array<QImage, kTypes> icons = [] {
        std::array<QImage, kTypes> made;
        for (int i = 0; i < kTypes; ++i)
            made[std::size_t(i)] = drawIcon(i + 1);
        return made;
    }();
    return &icons[std::size_t(type - 1)];
}
