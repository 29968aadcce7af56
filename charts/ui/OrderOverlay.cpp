#include "charts/ui/OrderOverlay.h"

#include "charts/ui/ChartDrawings.h"
#include "charts/ui/ChartTexts.h"
#include "formula/ui/TextStamps.h"
#include "shell/TextFormat.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

constexpr int kMarkSize = 4;  // half the width of the entry mark and the settled marker
constexpr QRgb kLabelInk = qRgb(0, 0, 0);

QString wallText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString directionWord(bool up)
{
    return ChartText(up ? kTextOrderUp : kTextOrderDown);
}

QString openDetails(const ChartOrder &order, const OrderScene &scene)
{
    const QString price = QString::number(order.EntryPrice, 'f', scene.Digits);
    return QStringList{ChartText(kTextOrderNumber).arg(order.Id),
                       directionWord(order.Up) + u' ' + QString::number(order.Amount, 'g', 12),
                       ChartText(kTextOrderPeriod).arg(order.Period),
                       ChartText(kTextOrderEntryPrice).arg(price),
                       ChartText(kTextOrderOpened).arg(wallText(order.Opened)),
                       ChartText(kTextOrderCloses).arg(wallText(order.Closes)),
                       ChartText(kTextOrderExpectedGain).arg(ResultText(order.ExpectedGain))}
        .join(u'\n');
}

QString settledDetails(const SettledChartOrder &order, const OrderScene &scene)
{
    const QString price = QString::number(order.SettlePrice, 'f', scene.Digits);
    return QStringList{ChartText(kTextOrderNumber).arg(order.Id),
                       directionWord(order.Up) + u' ' + QString::number(order.Amount, 'g', 12),
                       ChartText(kTextOrderSettlePrice).arg(price),
                       ChartText(kTextOrderCloses).arg(wallText(order.Closed)),
                       ChartText(kTextOrderResult).arg(ResultText(order.Result))}
        .join(u'\n');
}

// Above the row, ending at `right`, kept inside the plot; below the row when no room is above.
QRect labelPlace(QSize size, int row, int right, const QRect &plot)
{
    const int left = std::max(plot.left(), std::min(right, plot.right()) - size.width() + 1);
    const int top = row - size.height() - 2 >= plot.top() ? row - size.height() - 2 : row + 3;
    return {QPoint(left, top), size};
}

// Moved up, a label at a time, off the labels drawn before it while the plot has room above.
QRect clearOfLabels(QRect place, const std::vector<DrawnOrder> &drawn, const QRect &plot)
{
    const auto overlaps = [&] {
        return std::any_of(drawn.begin(), drawn.end(), [&](const DrawnOrder &order) { return order.Label.intersects(place); });
    };
    while (overlaps() && place.top() - place.height() - 1 >= plot.top())
        place.translate(0, -place.height() - 1);
    return place;
}

void drawMark(QPainter &painter, QPoint at, bool up, QColor colour)
{
    const int tip = up ? -kMarkSize : kMarkSize;
    const QPolygon triangle{QPoint(at.x() - kMarkSize, at.y() - tip), QPoint(at.x() + kMarkSize, at.y() - tip),
                            QPoint(at.x(), at.y() + tip)};
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
}

}  // namespace

QRgb OrderColour(OrderState state)
{
    switch (state) {
    case OrderState::Winning:
        return qRgb(255, 0, 0);
    case OrderState::Losing:
        return qRgb(104, 180, 255);
    case OrderState::Level:
        break;
    }
    return qRgb(255, 128, 64);
}

QRgb SettledColour(double result)
{
    const double shown = ResultText(result).toDouble();
    return OrderColour(shown > 0 ? OrderState::Winning : shown < 0 ? OrderState::Losing : OrderState::Level);
}

std::vector<DrawnOrder> PaintOrders(QPainter &painter, TextStamps &texts, const PaneResults &painted,
                                    const OrderScene &scene)
{
    std::vector<DrawnOrder> drawn;
    const QRect &plot = painted.PlotRect;
    if (plot.isEmpty())
        return drawn;
    const DrawingView view = DrawingViewOf(painted);
    const auto column = [&](qint64 time) {
        return ColumnOf(scene.Axis.BarPosition(time), plot.left(), painted.FirstBar, painted.BarWidth);
    };
    painter.save();
    painter.setClipRect(plot);
    for (const ChartOrder &order : scene.Open) {
        DrawnOrder shown{order.Id, false, view.Row(order.EntryPrice), column(order.Opened), column(order.Closes), {}, {}, {}};
        if (shown.LastColumn < plot.left() || shown.FirstColumn > plot.right())
            continue;
        const QColor colour = QColor::fromRgb(OrderColour(StateAt(order, scene.LastPrice)));
        painter.setPen(QPen(colour, 1));
        painter.drawLine(shown.FirstColumn, shown.Row, shown.LastColumn, shown.Row);
        drawMark(painter, {shown.FirstColumn, shown.Row}, order.Up, colour);
        shown.Text = OrderLabel(order, directionWord(order.Up), scene.LastPrice, scene.NowMilliseconds);
        const QImage &stamp = texts.Stamp(shown.Text, kLabelInk, colour.rgb());
        shown.Label = clearOfLabels(labelPlace(stamp.size(), shown.Row, shown.LastColumn, plot), drawn, plot);
        painter.drawImage(shown.Label.topLeft(), stamp);
        shown.Details = openDetails(order, scene);
        drawn.push_back(std::move(shown));
    }
    for (const SettledChartOrder &order : scene.Settled) {
        const int x = column(order.Closed);
        DrawnOrder shown{order.Id, true, view.Row(order.SettlePrice), x - kMarkSize, x + kMarkSize, {}, {}, {}};
        if (x < plot.left() || x > plot.right())
            continue;
        const QColor colour = QColor::fromRgb(SettledColour(order.Result));
        painter.setPen(colour);
        painter.setBrush(colour);
        painter.drawEllipse(QPoint(x, shown.Row), kMarkSize, kMarkSize);
        shown.Text = ChartText(order.Result > 0 ? kTextOrderWon : kTextOrderLost) + u' ' + ResultText(order.Result);
        const QImage &stamp = texts.Stamp(shown.Text, kLabelInk, colour.rgb());
        shown.Label = clearOfLabels(labelPlace(stamp.size(), shown.Row - kMarkSize, x + stamp.width() / 2, plot), drawn, plot);
        painter.drawImage(shown.Label.topLeft(), stamp);
        shown.Details = settledDetails(order, scene);
        drawn.push_back(std::move(shown));
    }
    painter.restore();
    return drawn;
}
