/*
 * Turns chart bars into six parallel columns with one value per bar in each, reading each bar's
 * date and time fields from its start in UTC so the server's wall clock is kept as is.
 */
#include "charts/KLineBars.h"

#include <QDateTime>

KLineColumns KLineColumns::Of(const QList<TChartData> &bars)
{
    KLineColumns columns;
    for (auto &values : columns.Values)
        values.reserve(std::size_t(bars.size()));
    for (const TChartData &bar : bars) {
        // Server-clock seconds count the server's wall clock as if it were UTC.
        const QDateTime start = QDateTime::fromSecsSinceEpoch(bar.Time, Qt::UTC);
        const QDate day = start.date();
        const QTime time = start.time();
        // The row follows kNames' order, and each field becomes one number: a bar starting at
        // 09:05 gives the time 905.
        const double row[] = {double(day.year() * 10000 + day.month() * 100 + day.day()),
                              double(time.hour() * 100 + time.minute()),
                              bar.Open, bar.High, bar.Low, bar.Close};
        for (std::size_t c = 0; c < columns.Values.size(); ++c)
            columns.Values[c].push_back(row[c]);
    }
    return columns;
}
