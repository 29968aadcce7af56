/*
 * Reads price alerts from CSV through the shared line reader and writes what the chart drew of
 * them into chart-render's JSON panes. Each line that is not blank becomes one armed alert
 * appended to `alerts`. The first bad line stops the read with a path:line message. AddDrawnAlerts
 * fills only the first pane with the chart's drawn alerts and gives every other pane an empty
 * list.
 */
#include "tools/AlertsCsv.h"

#include "charts/AlertsFile.h"
#include "charts/ui/KLineChart.h"
#include "tools/BarsCsv.h"

#include <QJsonObject>

bool ReadAlertsCsv(const QString &path, int digits, std::vector<PriceAlert> &alerts, QString &error)
{
    return ReadCsvLines(path, error, [&](int lineNumber, const QStringList &fields, QString &refusal) {
        PriceAlert alert;
        bool numeric = false;
        alert.Price = fields.first().trimmed().toDouble(&numeric);
        // Only a non-numeric first line is treated as a header. A non-numeric price on any later
        // line is refused below.
        if (!numeric && lineNumber == 1)
            return true;
        // A line needs exactly two fields, a price above zero and a known direction word. The
        // refusal goes out through `error` and ends the whole read.
        if (fields.size() != 2 || !numeric || alert.Price <= 0
            || !DirectionOfWord(fields.last().trimmed(), alert.Direction)) {
            refusal = QStringLiteral("%1:%2: a price and up, down or either expected").arg(path).arg(lineNumber);
            return false;
        }
        // Ids run 1, 2, 3 in file order, continuing after any alerts the vector already held.
        alert.Id = qint64(alerts.size()) + 1;
        alert.Digits = digits;
        alert.Price = RoundedPrice(alert.Price, digits);
        alerts.push_back(alert);
        return true;
    });
}

void AddDrawnAlerts(QJsonArray &panes, const KLineChart &chart)
{
    for (qsizetype pane = 0; pane < panes.size(); ++pane) {
        QJsonArray drawn;
        // Pane 0 is the price pane and the only one the chart draws alerts on. Other panes loop
        // over an empty vector and so get "alerts": [].
        for (const DrawnAlert &alert : pane == 0 ? chart.DrawnAlerts() : std::vector<DrawnAlert>{}) {
            drawn.append(QJsonObject{{"price", alert.Price},
                                     {"direction", DirectionWord(alert.Direction)},
                                     {"row", alert.Row},
                                     {"first_x", alert.FirstColumn},
                                     {"last_x", alert.LastColumn},
                                     {"label", alert.Text}});
        }
        // toObject returns a copy, so the changed object has to be written back into the array.
        QJsonObject object = panes[pane].toObject();
        object.insert("alerts", drawn);
        panes[pane] = object;
    }
}
