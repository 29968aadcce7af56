/*
 * Paints the live line into a picture, layer by layer, so that each later layer covers the earlier
 * ones: the background, the frame and grid, the line's own labels, a dashed current-price line,
 * the price polyline, then the alerts and the open orders. PaintLiveLine is the only entry point.
 * The helpers share nothing but the painter, whose font, set first, sizes every label. An alert or
 * order is skipped when RowAt gives no row for its price; an order is also skipped when its time
 * span lies outside the grid.
 */
#include "charts/ui/LiveLinePainter.h"

#include "charts/ui/AlertOverlay.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/OrderOverlay.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// Small enough that the two lines of a time label, 15 pixels apart, stay apart.
constexpr int kLabelPixelSize = 11;

void drawLabel(QPainter &painter, const LiveLineLabel &label)
{
    // drawText places text by its baseline, so adding the ascent makes topLeft the label's
    // top-left corner.
    painter.drawText(label.topLeft + QPoint(0, painter.fontMetrics().ascent()), label.text);
}

void drawGrid(QPainter &painter, const LiveLineLayout &layout)
{
    painter.setPen(kLiveLineFrameColor);
    const QPoint frame[] = {{kLiveLineSideMargin, kLiveLineGridTop},
                            {kLiveLineSideMargin, layout.bottomEdge},
                            {layout.rightEdge, layout.bottomEdge},
                            {layout.rightEdge, kLiveLineGridTop}};
    // Only the left, bottom and right edges are drawn; the polyline leaves the top open.
    painter.drawPolyline(frame, 4);
    painter.setPen(kLiveLineGridColor);
    // Vertical lines at two fifths and four fifths of the width, as the layout placed them.
    for (const double x : {layout.xAtTwoFifths, layout.xAtFourFifths})
        painter.drawLine(qRound(x), kLiveLineTopMargin, qRound(x), layout.bottomEdge);
    // The fifth line from the top is the frame's bottom.
    for (int line = 0; line < kLiveLineGridCells; ++line) {
        // stepY is fractional, so each row is rounded on its own; with stepY 20.5, row 3 lies 61.5
        // below the top margin and rounds to 62.
        const int y = qRound(kLiveLineTopMargin + line * layout.stepY);
        painter.drawLine(kLiveLineSideMargin, y, layout.rightEdge, y);
    }
}

void drawCurrentPrice(QPainter &painter, const QColor &fontColor, const LiveLine &line, const LiveLineLayout &layout)
{
    const QPoint last = line.lastPoint();
    painter.setPen(QPen(kLiveLineCurrentPriceColor, 1, Qt::DashLine));
    painter.drawLine(last, QPoint(layout.rightEdge, last.y()));
    painter.setPen(fontColor);
    drawLabel(painter, line.LastPriceLabel(layout));
}

// A label with its ground at the right end of a line at `row`, above it, kept inside the grid.
void drawLineLabel(QPainter &painter, const QString &text, int row, int right, QColor ground)
{
    const QFontMetrics metrics = painter.fontMetrics();
    const int width = metrics.horizontalAdvance(text) + 4;
    // The label ends at `right` but never starts left of the side margin, and its bottom sits 3
    // pixels above the row; with a 40-pixel text and right 300, it spans 256 to 300.
    const QRect label(std::max(kLiveLineSideMargin, right - width), row - metrics.height() - 3, width, metrics.height());
    painter.fillRect(label, ground);
    painter.setPen(Qt::black);
    painter.drawText(label, Qt::AlignCenter, text);
}

void drawAlerts(QPainter &painter, const LiveLine &line, const LiveLineLayout &layout, const LiveLineOrders &marks)
{
    for (const PriceAlert &alert : marks.alerts) {
        const std::optional<int> row = line.RowAt(alert.Price, layout);
        if (!row)
            continue;
        // StateOf takes seconds, so the millisecond clock is divided by 1000, dropping the
        // remainder.
        const AlertState state = StateOf(alert, marks.nowMilliseconds / 1000);
        const QColor colour = QColor::fromRgb(AlertColour(state));
        // Armed alerts are solid, fired ones dotted, and every other state dashed.
        const Qt::PenStyle style = state == AlertState::Armed ? Qt::SolidLine
                                 : state == AlertState::Fired ? Qt::DotLine
                                                              : Qt::DashLine;
        painter.setPen(QPen(colour, 1, style));
        painter.drawLine(kLiveLineSideMargin, *row, layout.rightEdge, *row);
        drawLineLabel(painter, AlertLabel(alert, state), *row, layout.rightEdge, colour);
    }
}

void drawOrders(QPainter &painter, const LiveLine &line, const LiveLineLayout &layout, const LiveLineOrders &orders)
{
    constexpr int kMark = 4;
    const QString upWord = ChartText(kTextOrderUp);
    const QString downWord = ChartText(kTextOrderDown);
    const int left = kLiveLineSideMargin;
    for (const ChartOrder &order : orders.open) {
        const std::optional<int> row = line.RowAt(order.EntryPrice, layout);
        // The order's time span, from opening to closing, clipped to the grid's left margin and
        // right edge.
        const int first = std::max(left, qRound(line.ColumnAt(order.Opened, layout)));
        const int last = std::min(layout.rightEdge, qRound(line.ColumnAt(order.Closes, layout)));
        if (!row || first > last)
            continue;
        const QColor colour = QColor::fromRgb(OrderColour(StateAt(order, line.lastPrice())));
        painter.setPen(colour);
        painter.drawLine(first, *row, last, *row);
        // For an Up order, tip is -4: the base sits 4 pixels below the row and the point 4 above,
        // so the triangle points up; a down order's points down.
        const int tip = order.Up ? -kMark : kMark;
        painter.setBrush(colour);
        painter.drawPolygon(QPolygon{QPoint(first - kMark, *row - tip), QPoint(first + kMark, *row - tip), QPoint(first, *row + tip)});
        drawLineLabel(painter, OrderLabel(order, order.Up ? upWord : downWord, line.lastPrice(), orders.nowMilliseconds),
                      *row, last, colour);
    }
}

}  // namespace

void PaintLiveLine(QImage &picture, const LiveLineColors &colors, const LiveLine &line, const QList<QPoint> &points,
                   const LiveLineLayout &layout, bool feedAlive, const LiveLineOrders &orders)
{
    picture.fill(colors.back);
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(kLabelPixelSize);
    painter.setFont(font);
    drawGrid(painter, layout);
    painter.setPen(colors.font);
    for (const LiveLineLabel &label : line.Labels(layout))
        drawLabel(painter, label);
    // With the feed cut, neither the current-price line nor its label is drawn.
    if (feedAlive)
        drawCurrentPrice(painter, colors.font, line, layout);
    painter.setPen(kLiveLineColor);
    painter.drawPolyline(QPolygon(points));
    drawAlerts(painter, line, layout, orders);
    drawOrders(painter, line, layout, orders);
}
