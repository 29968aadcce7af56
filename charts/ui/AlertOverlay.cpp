/*
 * Draws the price alerts over a chart pane's plot and maps pointer positions there to prices.
 * PaintAlerts paints each alert in turn, as a line styled by its state plus a label stamp, and
 * moves each label left off earlier labels where room allows. It returns what it drew, with each
 * line's row and label rectangle. The text helpers build the words the labels show.
 */
#include "charts/ui/AlertOverlay.h"

#include "charts/ui/ChartDrawings.h"
#include "charts/ui/ChartTexts.h"
#include "charts/ui/RowFiller.h"
#include "formula/ui/TextStamps.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr QRgb kArmedColour = qRgb(255, 200, 0);
constexpr QRgb kFiredColour = qRgb(150, 150, 150);
constexpr QRgb kExpiredColour = qRgb(90, 90, 90);
constexpr int kLabelGap = 2;  // between the label and the plot's right edge, and between labels

// The line's look by its state: solid while armed, dashed while paused or expired, dotted once
// fired (the pen's dash and dot patterns, filled row by row: a dashed pen costs several times more).
void drawLine(RowFiller &rows, const DrawnAlert &shown, QRgb colour)
{
    switch (shown.State) {
    case AlertState::Armed:
        rows.Fill(shown.FirstColumn, shown.LastColumn, shown.Row, colour);
        return;
    case AlertState::Paused:
    case AlertState::Expired:
        rows.Dashes(shown.FirstColumn, shown.LastColumn, shown.Row, colour, 4, 2);
        return;
    case AlertState::Fired:
        break;
    }
    // The Fired case breaks out of the switch to reach this dotted line.
    rows.Dashes(shown.FirstColumn, shown.LastColumn, shown.Row, colour, 1, 2);
}

QRgb labelInk(AlertState state)
{
    // Light ink on the dark expired colour, black on the others.
    return state == AlertState::Expired ? qRgb(210, 210, 210) : qRgb(0, 0, 0);
}

// Centred on the line at the plot's right end, kept inside the plot, and moved left off the
// labels of the alerts drawn before it.
QRect labelPlace(QSize size, int row, const QRect &plot, const std::vector<DrawnAlert> &drawn)
{
    // The max keeps the clamp's range valid when a label is taller than the plot; with plot top 0,
    // bottom 99 and label height 20, row 95 gives 85, clamped to 80.
    const int top = std::clamp(row - size.height() / 2, plot.top(), std::max(plot.top(), plot.bottom() - size.height() + 1));
    QRect place(QPoint(plot.right() - kLabelGap - size.width() + 1, top), size);
    const auto covered = [&] {
        return std::any_of(drawn.begin(), drawn.end(), [&](const DrawnAlert &alert) { return alert.Label.intersects(place); });
    };
    // Steps left by one label width plus the gap at a time, and stops where no room is left, even
    // if the label still overlaps.
    while (covered() && place.left() - size.width() - kLabelGap >= plot.left())
        place.translate(-size.width() - kLabelGap, 0);
    return place;
}

}  // namespace

QString DirectionArrow(AlertDirection direction)
{
    switch (direction) {
    case AlertDirection::Up:
        return QStringLiteral("↑");
    case AlertDirection::Down:
        return QStringLiteral("↓");
    case AlertDirection::Either:
        break;
    }
    // Either falls out of the switch to this return, as the last case does in the functions below.
    return QStringLiteral("↕");
}

QString DirectionText(AlertDirection direction)
{
    switch (direction) {
    case AlertDirection::Up:
        return ChartText(kTextCrossingUp);
    case AlertDirection::Down:
        return ChartText(kTextCrossingDown);
    case AlertDirection::Either:
        break;
    }
    return ChartText(kTextCrossingEither);
}

QString StateText(AlertState state)
{
    switch (state) {
    case AlertState::Armed:
        return ChartText(kTextAlertArmed);
    case AlertState::Paused:
        return ChartText(kTextAlertPaused);
    case AlertState::Fired:
        return ChartText(kTextAlertFired);
    case AlertState::Expired:
        break;
    }
    return ChartText(kTextAlertExpired);
}

QString AlertLabel(const PriceAlert &alert, AlertState state)
{
    const QString label = QString::number(alert.Price, 'f', alert.Digits) + u' ' + DirectionArrow(alert.Direction);
    // Armed and paused show no state word, since the line alone tells them apart; price 1950.5
    // with 2 digits and direction Up gives "1950.50 ↑".
    const bool stateShown = state == AlertState::Fired || state == AlertState::Expired;
    return stateShown ? label + u' ' + StateText(state) : label;
}

QRgb AlertColour(AlertState state)
{
    switch (state) {
    case AlertState::Armed:
    case AlertState::Paused:
        // Paused keeps the armed colour; the dashes mark the pause.
        return kArmedColour;
    case AlertState::Fired:
        return kFiredColour;
    case AlertState::Expired:
        break;
    }
    return kExpiredColour;
}

std::vector<DrawnAlert> PaintAlerts(QPainter &painter, TextStamps &texts, const PaneResults &painted,
                                    const std::vector<PriceAlert> &alerts, qint64 now)
{
    std::vector<DrawnAlert> drawn;
    const QRect &plot = painted.PlotRect;
    // An empty plot draws nothing and returns an empty list.
    if (plot.isEmpty())
        return drawn;
    const DrawingView view = DrawingViewOf(painted);
    painter.save();
    painter.setClipRect(plot);
    RowFiller rows(painter, plot);
    for (const PriceAlert &alert : alerts) {
        const AlertState state = StateOf(alert, now);
        DrawnAlert shown{alert.Id, alert.Price, alert.Direction, state, view.Row(alert.Price), plot.left(), plot.right(),
                         {}, AlertLabel(alert, state)};
        // An alert outside the plot's rows is neither drawn nor returned, so it moves no later
        // label.
        if (shown.Row < plot.top() || shown.Row > plot.bottom())
            continue;
        const QColor colour = QColor::fromRgb(AlertColour(state));
        drawLine(rows, shown, colour.rgb());
        // The text is padded with a space on each side and stamped in its ink on the line's
        // colour.
        const QImage &stamp = texts.Stamp(u' ' + shown.Text + u' ', labelInk(state), colour.rgb());
        shown.Label = labelPlace(stamp.size(), shown.Row, plot, drawn);
        painter.drawImage(shown.Label.topLeft(), stamp);
        drawn.push_back(std::move(shown));
    }
    painter.restore();
    return drawn;
}

std::optional<double> PlotPriceAt(const PaneResults &painted, int y, int digits)
{
    const QRect &plot = painted.PlotRect;
    if (plot.isEmpty() || y < plot.top() || y > plot.bottom())
        return std::nullopt;
    // Rounded to the product's digits, so an alert set here matches the price the feed writes.
    return RoundedPrice(DrawingViewOf(painted).PriceAt(y), digits);
}

bool OnPriceAxis(const PaneResults &painted, int x, int y)
{
    const QRect &plot = painted.PlotRect;
    // Right of the plot and within its rows: the price axis strip.
    return !plot.isEmpty() && x > plot.right() && y >= plot.top() && y <= plot.bottom();
}
