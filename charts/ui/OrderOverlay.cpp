/*
 * Paints the trader's open and settled orders onto the price pane's plot and builds their label
 * and tooltip texts. PaintOrders walks the open orders, then the settled ones. For each it fills
 * the line and mark through a RowFiller, then places the label in three steps: labelPlace puts it
 * by the row, besideCovered moves it off the covered widget, and LabelPlaces lifts it off earlier
 * labels. All labels are stamped last, so they lie over every line. The returned DrawnOrder list
 * is what OrderDetails and RefreshCountdowns later work from; RefreshCountdowns restamps labels in
 * place and returns nothing whenever a size, place or covering rules that out. OrderLabelCache
 * keeps each order id's last text, so repeated paints reuse it until what it reads changes.
 */
#include "charts/ui/OrderOverlay.h"

#include "charts/ui/ChartDrawings.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/RowFiller.h"
#include "formula/ui/TextStamps.h"
#include "shell/TextFormat.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// With 4, both the triangle and the dot span 9 rows and are 9 pixels wide at their widest.
constexpr int kMarkSize = 4;  // half the width of the entry mark and the settled marker
// Every label is black ink on a ground of its order's colour.
constexpr QRgb kLabelInk = qRgb(0, 0, 0);

// Read as UTC, so the tooltip shows the same time whatever the machine's time zone.
QString wallText(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

QString directionWord(bool up)
{
    return ChartText(up ? kTextOrderUp : kTextOrderDown);
}

// One fact per line, joined with '\n'. The entry price gets scene.Digits decimals; the amount gets
// up to 12 significant digits ('g', 12), so 100 reads "100" with no decimals.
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

// The settled counterpart: settle price instead of entry price, the close time from Closed, and
// the result.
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
    // The right end is clamped to plot.right() and the width taken off, +1 because QRect's right
    // is inclusive: plot 0..499, right 600, width 80 gives min(600, 499) − 80 + 1 = 420, so the
    // label spans 420..499. A start left of the plot is raised to plot.left().
    const int left = std::max(plot.left(), std::min(right, plot.right()) - size.width() + 1);
    // Two pixels of gap above the row; otherwise three below it. Row 10, height 14, plot top 0: 10
    // − 14 − 2 = −6 is above the plot, so top = 13.
    const int top = row - size.height() - 2 >= plot.top() ? row - size.height() - 2 : row + 3;
    return {QPoint(left, top), size};
}

// Moved left along its row off a part of the plot a widget covers (the trade bar at the top
// right), so that it stays beside its line; kept inside the plot.
QRect besideCovered(QRect label, const QRect &covered, const QRect &plot)
{
    // Only the horizontal place changes. The right edge goes two pixels left of the covered part,
    // but never so far that the label's left passes plot.left().
    if (label.intersects(covered))
        label.moveRight(std::max(plot.left() + label.width() - 1, covered.left() - 2));
    return label;
}

// The labels placed so far, the lowest first, so that a new label climbs over those in its way in
// one pass.
class LabelPlaces {
public:
    // Moved up off the labels placed before it while the plot has room above, a label's height
    // and a pixel at a time; then placed.
    QRect Place(QRect place, const QRect &plot)
    {
        // The list holds the largest top first. Labels wholly below the place, or not touching it,
        // are passed over.
        for (const QRect &label : m_lowestFirst) {
            if (label.top() > place.bottom() || !label.intersects(place))
                continue;
            // The number of (height + 1) steps that lift the place's bottom above the label's top.
            // Place top 100, height 14 (bottom 113), label top 105: (113 − 105) / 15 + 1 = 1, so
            // the new top is 100 − 15 = 85 and the bottom 99 clears 105.
            const int steps = (place.bottom() - label.top()) / (place.height() + 1) + 1;
            const int top = place.top() - steps * (place.height() + 1);
            // When the lift would leave the plot, the place stays where it is, overlapping, and no
            // later label is looked at.
            if (top < plot.top())
                break;
            place.moveTop(top);
        }
        // The new place goes before the first label with a smaller top, which keeps the order
        // largest top first; equal tops go after those already there.
        const auto after = std::find_if(m_lowestFirst.begin(), m_lowestFirst.end(),
                                        [&](const QRect &label) { return label.top() < place.top(); });
        m_lowestFirst.insert(after, place);
        return place;
    }

private:
    std::vector<QRect> m_lowestFirst;
};

// A triangle pointing up or down from its base across `at`'s column, its tip a mark's size away.
void drawMark(RowFiller &rows, QPoint at, bool up, QRgb colour)
{
    // −1 points the tip up. Row 0 is the base, at at.y() − towardsTip·4.
    const int towardsTip = up ? -1 : 1;
    for (int row = 0; row <= 2 * kMarkSize; ++row) {
        // Half-width 4, 4, 3, 3, …, 0 over rows 0..8. For an up mark at y = 50 that is a 9-pixel
        // base on row 54 and a one-pixel tip on row 46, so the mark covers at.y() ± 4.
        const int half = kMarkSize - row / 2;
        rows.Fill(at.x() - half, at.x() + half, at.y() - towardsTip * kMarkSize + towardsTip * row, colour);
    }
}

void drawDot(RowFiller &rows, QPoint at, QRgb colour)
{
    for (int dy = -kMarkSize; dy <= kMarkSize; ++dy) {
        // The rounded half-width of a disc of radius 4 on each row: dy 0 → 4, ±1 → 4 (√15), ±2 → 3
        // (√12), ±3 → 3 (√7), ±4 → 0.
        const int half = int(std::lround(std::sqrt(double(kMarkSize * kMarkSize - dy * dy))));
        rows.Fill(at.x() - half, at.x() + half, at.y() + dy, colour);
    }
}

}  // namespace

QRgb OrderColour(OrderState state)
{
    // Level breaks out to the orange after the switch, which is also what any value not listed
    // gets.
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
    constexpr double kHalfCent = 0.005;  // what the label reads as "0.00"
    // 0.004 or −0.004 gives orange; 0.005 gives red and −0.005 light blue.
    return OrderColour(std::abs(result) < kHalfCent ? OrderState::Level
                       : result > 0                 ? OrderState::Winning
                                                    : OrderState::Losing);
}

const QString &OrderLabelCache::Open(const ChartOrder &order, const QString &directionWord, double lastPrice,
                                     qint64 nowMilliseconds)
{
    // operator[] makes an empty Made for an unseen id, and its empty text forces the first build.
    // Neither method erases an entry.
    Made &made = m_open[order.Id];
    const int state = int(StateAt(order, lastPrice));
    // Closes is in seconds and the clock in milliseconds, so Closes is scaled by 1000 before the
    // difference.
    const qint64 secondsLeft = SecondsLeft(order.Closes * 1000 - nowMilliseconds);
    // Remade when the text is empty or any of state, seconds left or word differs. While a
    // countdown runs, that is about once a second per order, plus any flips of state.
    if (made.text.isEmpty() || made.state != state || made.secondsLeft != secondsLeft || made.word != directionWord)
        made = {directionWord, state, secondsLeft, OrderLabel(order, directionWord, lastPrice, nowMilliseconds)};
    return made.text;
}

const QString &OrderLabelCache::Settled(const SettledChartOrder &order, const QString &resultWord)
{
    Made &made = m_settled[order.Id];
    // Remade only for a new id or a changed word; state and seconds are stored as 0 and not
    // compared.
    if (made.text.isEmpty() || made.word != resultWord)
        made = {resultWord, 0, 0, resultWord + u' ' + ResultText(order.Result)};
    return made.text;
}

namespace {

// An open order's label, from the scene's cache when it has one.
QString openLabel(const OrderScene &scene, const ChartOrder &order, const QString &word)
{
    // Both paths give the same text; the cache only spares the rebuild.
    return scene.Labels ? scene.Labels->Open(order, word, scene.LastPrice, scene.NowMilliseconds)
                        : OrderLabel(order, word, scene.LastPrice, scene.NowMilliseconds);
}

void drawLabels(QPainter &painter, TextStamps &texts, const std::vector<DrawnOrder> &drawn)
{
    // Stamped in the list's order, so where labels overlap, later ones lie over earlier ones.
    for (const DrawnOrder &shown : drawn)
        painter.drawImage(shown.Label.topLeft(), texts.Stamp(shown.Text, kLabelInk, shown.Ground));
}

}  // namespace

std::vector<DrawnOrder> PaintOrders(QPainter &painter, TextStamps &texts, const PaneResults &painted,
                                    const OrderScene &scene)
{
    std::vector<DrawnOrder> drawn;
    const QRect &plot = painted.PlotRect;
    // An empty plot draws nothing and returns an empty list.
    if (plot.isEmpty())
        return drawn;
    const DrawingView view = DrawingViewOf(painted);
    // Maps a server time to a pixel column through the axis's bar position and the pane's first
    // bar and bar width.
    const auto column = [&](qint64 time) {
        return ColumnOf(scene.Axis.BarPosition(time), plot.left(), painted.FirstBar, painted.BarWidth);
    };
    // Clipped to the plot for the whole paint; restore() at the end gives the caller's painter
    // state back.
    painter.save();
    painter.setClipRect(plot);
    RowFiller rows(painter, plot);
    LabelPlaces places;
    // The four words are fetched once per paint rather than once per order.
    const QString upWord = directionWord(true);
    const QString downWord = directionWord(false);
    const QString wonWord = ChartText(kTextOrderWon);
    const QString lostWord = ChartText(kTextOrderLost);
    for (const ChartOrder &order : scene.Open) {
        // Built before the visibility test; Label, Text and Ground stay empty or 0 until the order
        // passes it.
        DrawnOrder shown{order.Id, false, view.Row(order.EntryPrice), column(order.Opened), column(order.Closes), {}, {}, 0};
        // Only the horizontal span is tested here. A row above or below the plot is dropped by the
        // filler and the clip.
        if (shown.LastColumn < plot.left() || shown.FirstColumn > plot.right())
            continue;
        shown.Ground = OrderColour(StateAt(order, scene.LastPrice));
        rows.Fill(shown.FirstColumn, shown.LastColumn, shown.Row, shown.Ground);
        drawMark(rows, {shown.FirstColumn, shown.Row}, order.Up, shown.Ground);
        shown.Text = openLabel(scene, order, order.Up ? upWord : downWord);
        // Measured from the same stamp drawLabels draws later, so the place fits the picture
        // exactly.
        const QSize size = texts.Stamp(shown.Text, kLabelInk, shown.Ground).size();
        // Above the row and ending at the line's last column, then moved left of Covered, then
        // lifted off the labels placed before it.
        shown.Label = places.Place(besideCovered(labelPlace(size, shown.Row, shown.LastColumn, plot), scene.Covered, plot), plot);
        drawn.push_back(std::move(shown));
    }
    for (const SettledChartOrder &order : scene.Settled) {
        const int x = column(order.Closed);
        // The marker's columns x ± 4 are recorded as its span, but only its centre column decides
        // whether it is shown.
        DrawnOrder shown{order.Id, true, view.Row(order.SettlePrice), x - kMarkSize, x + kMarkSize, {}, {}, 0};
        if (x < plot.left() || x > plot.right())
            continue;
        shown.Ground = SettledColour(order.Result);
        drawDot(rows, {x, shown.Row}, shown.Ground);
        // The word follows Result > 0, so a zero result reads as lost even though SettledColour
        // paints it orange.
        const QString &word = order.Result > 0 ? wonWord : lostWord;
        shown.Text = scene.Labels ? scene.Labels->Settled(order, word) : word + u' ' + ResultText(order.Result);
        const QSize size = texts.Stamp(shown.Text, kLabelInk, shown.Ground).size();
        // Centred on the dot and based 4 rows up, so the label sits above the dot. Width 60 at x =
        // 200: right end 230, left 171.
        const QRect place = labelPlace(size, shown.Row - kMarkSize, x + size.width() / 2, plot);
        shown.Label = places.Place(besideCovered(place, scene.Covered, plot), plot);
        drawn.push_back(std::move(shown));
    }
    drawLabels(painter, texts, drawn);  // over every line and marker
    painter.restore();
    return drawn;
}

QRect PaintOrderPreview(QPainter &painter, TextStamps &texts, const PaneResults &painted, const OrderTimeAxis &axis,
                        const ChartOrder &preview, const QRect &covered)
{
    constexpr QRgb kPreviewColour = qRgb(255, 215, 0);
    const QRect &plot = painted.PlotRect;
    const int row = DrawingViewOf(painted).Row(preview.EntryPrice);
    const auto column = [&](qint64 time) {
        return ColumnOf(axis.BarPosition(time), plot.left(), painted.FirstBar, painted.BarWidth);
    };
    const int first = std::max(column(preview.Opened), plot.left());
    const int last = std::min(column(preview.Closes), plot.right());
    // Every reject returns an empty rectangle before save(), so nothing is drawn and the painter
    // is untouched.
    if (plot.isEmpty() || row < plot.top() || row > plot.bottom() || first > last)
        return {};
    painter.save();
    painter.setClipRect(plot);
    // Dashed with a QPainter pen; RowFiller only draws the triangle.
    painter.setPen(QPen(QColor::fromRgb(kPreviewColour), 1, Qt::DashLine));
    painter.drawLine(first, row, last, row);
    RowFiller rows(painter, plot);
    drawMark(rows, {first, row}, preview.Up, kPreviewColour);
    const QString closes = QDateTime::fromSecsSinceEpoch(preview.Closes, Qt::UTC).toString(QStringLiteral("hh:mm:ss"));
    const QString text = ChartText(kTextOrderPreview) + u' ' + directionWord(preview.Up) + u' '
                       + QString::number(preview.Amount, 'g', 12) + QStringLiteral(" · ") + closes;
    const QImage &stamp = texts.Stamp(text, kLabelInk, kPreviewColour);
    // Not passed through LabelPlaces, so it can lie over order labels.
    const QRect label = besideCovered(labelPlace(stamp.size(), row, last, plot), covered, plot);
    painter.drawImage(label.topLeft(), stamp);
    painter.restore();
    return label;
}

QString OrderDetails(const DrawnOrder &drawn, const OrderScene &scene)
{
    // The Settled flag picks which list is searched, so the same id in both lists finds the right
    // record.
    const auto sameId = [&](const auto &order) { return order.Id == drawn.Id; };
    if (drawn.Settled) {
        const auto settled = std::find_if(scene.Settled.begin(), scene.Settled.end(), sameId);
        return settled == scene.Settled.end() ? QString() : settledDetails(*settled, scene);
    }
    const auto open = std::find_if(scene.Open.begin(), scene.Open.end(), sameId);
    return open == scene.Open.end() ? QString() : openDetails(*open, scene);
}

std::optional<std::vector<QRect>> RefreshCountdowns(QImage &picture, TextStamps &texts, std::vector<DrawnOrder> &drawn,
                                                    const OrderScene &scene, const QRect &plot,
                                                    std::span<const QRect> covering)
{
    bool changed = false;
    for (DrawnOrder &shown : drawn) {
        const auto overLabel = [&](const QRect &rect) { return rect.intersects(shown.Label); };
        // Any label outside the plot or under a covering rectangle ends the whole call with
        // nothing, settled labels included.
        if (!plot.contains(shown.Label) || std::any_of(covering.begin(), covering.end(), overLabel))
            return std::nullopt;
        if (shown.Settled)
            continue;
        const auto order = std::find_if(scene.Open.begin(), scene.Open.end(),
                                        [&](const ChartOrder &open) { return open.Id == shown.Id; });
        // An order gone from the scene means a full repaint.
        if (order == scene.Open.end())
            return std::nullopt;
        // Rebuilt with the scene's last price, but the ground keeps the painted colour.
        QString text = openLabel(scene, *order, directionWord(order->Up));
        if (text == shown.Text)
            continue;
        // The new stamp must match the old size exactly: the label cannot move without disturbing
        // the labels stacked on it.
        if (texts.Stamp(text, kLabelInk, shown.Ground).size() != shown.Label.size())
            return std::nullopt;
        shown.Text = std::move(text);
        changed = true;
    }
    // No text changed: an empty list rather than nothing, and the picture is not touched.
    if (!changed)
        return std::vector<QRect>{};
    // Labels may lie over one another: all of them again, in their order.
    QPainter painter(&picture);
    // Every label is stamped again in its first order, not only those that changed, so overlapping
    // ones stack as in the full paint.
    drawLabels(painter, texts, drawn);
    std::vector<QRect> places;
    for (const DrawnOrder &shown : drawn)
        places.push_back(shown.Label);
    return places;
}
