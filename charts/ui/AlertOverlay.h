#pragma once
// The price alerts of a chart's product painted over its price pane: each a horizontal line
// across the plot at its price, with a small label at the line's right end that gives the price
// and an arrow of the alert's direction. Armed alerts draw solid in gold (dashed while a
// repeating one pauses), fired ones dotted in grey and expired ones dashed in a darker grey, their
// labels saying so. Alerts whose price lies outside the pane's scale are not drawn. GUI thread
// only.

#include "charts/PriceAlerts.h"

#include <QRect>
#include <QRgb>
#include <QString>

#include <optional>
#include <vector>

class QPainter;
class TextStamps;
struct PaneResults;

// What a repaint drew of one alert, for tools and tests.
struct DrawnAlert {
    qint64 Id = 0;
    double Price = 0;
    AlertDirection Direction = AlertDirection::Either;
    AlertState State = AlertState::Armed;
    int Row = 0;          // the pixel row of its price
    int FirstColumn = 0;  // its line's first and last pixel column
    int LastColumn = 0;
    QRect Label;
    QString Text;
};

// "↑", "↓" or "↕".
QString DirectionArrow(AlertDirection direction);
// "上穿", "下穿", "上穿或下穿", in the language in use.
QString DirectionText(AlertDirection direction);
// "有效", "暂停中", "已触发", "已过期", in the language in use.
QString StateText(AlertState state);
// "1850.25 ↑"; a fired or expired alert's label adds its state: "1850.25 ↑ 已触发".
QString AlertLabel(const PriceAlert &alert, AlertState state);
// The colour of an alert's line and of its label's ground.
QRgb AlertColour(AlertState state);

// Paints the alerts into the price pane as its last paint laid it out (`painted`), in their state
// at `now` (server-clock seconds); returns what it drew.
std::vector<DrawnAlert> PaintAlerts(QPainter &painter, TextStamps &texts, const PaneResults &painted,
                                    const std::vector<PriceAlert> &alerts, qint64 now);

// The price at row `y` of the price pane's plot, rounded to `digits`; none outside the plot.
std::optional<double> PlotPriceAt(const PaneResults &painted, int y, int digits);
// Whether (x, y) lies on the price pane's value axis right of its plot.
bool OnPriceAxis(const PaneResults &painted, int x, int y);
