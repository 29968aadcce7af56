/*
 * Works out the live tick line in pixels: a layout from the picture size, a time window from the
 * server clock, points from "time=price" entries, and the labels around the grid. SetProduct comes
 * first, since the period sets the window's length and the time scale, and the digits set the
 * padding and the label precision. SetWindowAt then fixes the window that Plot, ColumnAt and the
 * time labels measure from. Plot widens the highest and lowest prices across calls and leaves the
 * price scale and the last point, which RowAt, the price labels and LastPriceLabel read.
 */
#include "charts/LiveLine.h"

#include "shell/ULanguage.h"

#include <QDateTime>

#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {

constexpr qint64 kSecondsPerMinute = 60;
constexpr qint64 kSecondsPerHour = 3600;
constexpr int kMinutesPerHour = 60;
constexpr int kMinutesPerDay = 1440;
constexpr int kPriceLabelX = 10;
constexpr int kCaptionY = 30;
constexpr int kCaptionTexts[] = {2027, 2028, 2029};

// An entry without '=' gives an empty view, and the number parse then fails on it and throws.
QStringView nameOf(const QString &entry)
{
    const qsizetype separator = entry.indexOf(u'=');
    return separator < 0 ? QStringView() : QStringView(entry).left(separator);
}

QStringView valueOf(const QString &entry)
{
    const qsizetype separator = entry.indexOf(u'=');
    return separator < 0 ? QStringView() : QStringView(entry).mid(separator + 1);
}

qint64 entryTime(const QString &entry)
{
    bool valid = false;
    const qint64 time = nameOf(entry).toLongLong(&valid);
    if (!valid)
        throw std::invalid_argument(("'" + nameOf(entry).toString() + "' is not a valid integer value").toStdString());
    return time;
}

double entryPrice(const QString &entry)
{
    bool valid = false;
    const double price = valueOf(entry).toDouble(&valid);
    if (!valid)
        throw std::invalid_argument(
            ("'" + valueOf(entry).toString() + "' is not a valid floating point value").toStdString());
    return price;
}

QDateTime clockAt(qint64 serverSeconds)
{
    return QDateTime::fromSecsSinceEpoch(serverSeconds, Qt::UTC);
}

}  // namespace

LiveLineLayout LiveLineLayout::ForSize(int width, int height)
{
    LiveLineLayout layout;
    layout.width = width;
    layout.height = height;
    layout.rightEdge = width - kLiveLineSideMargin;
    layout.bottomEdge = height - kLiveLineTopMargin;
    layout.plotWidth = width - 2 * kLiveLineSideMargin;
    layout.plotHeight = height - 2 * kLiveLineTopMargin;
    // Each step is one grid cell: width 420 leaves a plot width of 300 and a stepX of 60.
    layout.stepX = double(layout.plotWidth) / kLiveLineGridCells;
    layout.stepY = double(layout.plotHeight) / kLiveLineGridCells;
    layout.xAtTwoFifths = kLiveLineSideMargin + 2 * layout.stepX;
    layout.xAtFourFifths = kLiveLineSideMargin + 4 * layout.stepX;
    return layout;
}

bool IsLiveLinePruneSecond(qint64 serverSeconds)
{
    const QTime time = clockAt(serverSeconds).time();
    // Only one second an hour matches: the last second of each server-clock hour.
    return time.minute() == 59 && time.second() == 59;
}

std::optional<QString> StartPointEntry(const QStringList &entries, qint64 windowStart)
{
    // Walks from the end, so the last entry in the list that is older than windowStart lends its
    // price. A malformed entry met before that throws.
    for (qsizetype index = entries.size() - 1; index >= 0; --index) {
        if (entryTime(entries[index]) < windowStart)
            return QString::number(windowStart) + u'=' + valueOf(entries[index]).toString();
    }
    return std::nullopt;
}

void LiveLine::SetProduct(int period, int digits)
{
    m_period = period;
    m_digits = digits;
    // Digits 5 give a pad of 10^-4 = 0.0001.
    m_pad = std::pow(10.0, 1 - digits);
    ResetExtremes();
}

void LiveLine::ResetExtremes()
{
    m_max = 0;
    m_min = 0;
}

void LiveLine::SetWindowAt(qint64 serverSeconds)
{
    const QDateTime clock = clockAt(serverSeconds);
    const qint64 dayStart = QDateTime(clock.date(), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    const int hour = clock.time().hour();
    const int minute = clock.time().minute();
    if (m_period >= 1 && m_period <= kMinutesPerHour) {
        // Period 15 at 10:37 gives a window from 10:30 to 10:45.
        m_window.start = dayStart + hour * kSecondsPerHour + (minute / m_period) * m_period * kSecondsPerMinute;
        m_window.end = m_window.start + m_period * kSecondsPerMinute;
    } else if (m_period > kMinutesPerHour && m_period <= kMinutesPerDay) {
        // Period 240 at 10:37 gives a window from 08:00 to 12:00. A period such as 90 truncates to
        // one hour.
        const int hours = m_period / kMinutesPerHour;
        m_window.start = dayStart + (hour / hours) * hours * kSecondsPerHour;
        m_window.end = m_window.start + hours * kSecondsPerHour;
    }
}

QList<QPoint> LiveLine::Plot(const QStringList &entries, const LiveLineLayout &layout)
{
    // Pixels per second of the window: a plot width of 300 over a period of 5 minutes gives 1.
    const double secondsScale = double(layout.plotWidth) / (double(m_period) * kSecondsPerMinute);
    QList<QPoint> points;
    for (const QString &entry : entries) {
        const qint64 time = entryTime(entry);
        if (time < m_window.start || time > m_window.end)
            continue;
        // m_lastX moves even for a tick that is then skipped below.
        m_lastX = qRound(double(time - m_window.start) * secondsScale + kLiveLineSideMargin);
        const double price = entryPrice(entry);
        m_lastPrice = price;
        if (m_max < price + m_pad)
            m_max = price + m_pad;
        // For the first positive tick, m_min is still 0, so it takes m_max and the tick is
        // skipped. With a pad of 0.0001, a first tick of 1.2000 sets both extremes to 1.2001. A
        // next tick of 1.1995 lowers m_min to 1.1994 and is plotted against a range of 0.0007.
        if (price - m_pad < m_min) {
            m_min = price - m_pad;
        } else if (m_min == 0) {
            m_min = m_max;
            continue;
        }
        m_priceScale = layout.plotHeight / (m_max - m_min);
        // A plot height of 0 gives a zero scale, and the tick is left out.
        if (m_priceScale == 0)
            continue;
        m_lastY = qRound(layout.bottomEdge - m_priceScale * (price - m_min));
        points.append(QPoint(m_lastX, m_lastY));
    }
    // The line is carried flat from the left margin to the first plotted point.
    if (!points.isEmpty() && points.first().x() != kLiveLineSideMargin)
        points.prepend(QPoint(kLiveLineSideMargin, points.first().y()));
    return points;
}

double LiveLine::ColumnAt(qint64 seconds, const LiveLineLayout &layout) const
{
    const double secondsScale = double(layout.plotWidth) / (double(m_period) * kSecondsPerMinute);
    return double(seconds - m_window.start) * secondsScale + kLiveLineSideMargin;
}

std::optional<int> LiveLine::RowAt(double price, const LiveLineLayout &layout) const
{
    // The check on m_priceScale covers a scale that Plot has not yet set.
    if (m_priceScale == 0 || price < m_min || price > m_max)
        return std::nullopt;
    return qRound(layout.bottomEdge - m_priceScale * (price - m_min));
}

QList<LiveLineLabel> LiveLine::Labels(const LiveLineLayout &layout) const
{
    QList<LiveLineLabel> labels;
    addPriceLabels(labels, layout);
    // The captions sit at the grid's left edge, near four fifths across, and near the right edge.
    const int captionXs[] = {kLiveLineSideMargin + 2, qRound(layout.xAtFourFifths) - 25, layout.rightEdge - 25};
    for (std::size_t caption = 0; caption < std::size(kCaptionTexts); ++caption)
        labels.append({QPoint(captionXs[caption], kCaptionY), LanguageText(kCaptionTexts[caption])});
    addTimeLabels(labels, layout);
    return labels;
}

// Without a scale there is no price to put beside the grid lines.
void LiveLine::addPriceLabels(QList<LiveLineLabel> &labels, const LiveLineLayout &layout) const
{
    if (m_priceScale == 0)
        return;
    for (int line = kLiveLineGridCells; line >= 0; --line) {
        const double price = line * layout.stepY / m_priceScale + m_min;
        const int y = qRound(layout.height - kLiveLineSideMargin - line * layout.stepY);
        labels.append({QPoint(kPriceLabelX, y), priceText(price)});
    }
}

void LiveLine::addTimeLabels(QList<LiveLineLabel> &labels, const LiveLineLayout &layout) const
{
    // period * 60 is always a multiple of 5, so this is exact: period 15 gives 180 seconds, with
    // marks 6 and 12 minutes in.
    const qint64 secondsPerFifth = qint64(m_period) * kSecondsPerMinute / kLiveLineGridCells;
    const struct {
        qint64 time;
        int x;
    } marks[] = {
        {m_window.start, kLiveLineSideMargin},
        {m_window.start + 2 * secondsPerFifth, qRound(layout.xAtTwoFifths - 20)},
        {m_window.start + 4 * secondsPerFifth, qRound(layout.xAtFourFifths - 20)},
        {m_window.end, layout.rightEdge - 50},
    };
    for (const auto &mark : marks) {
        const QDateTime clock = clockAt(mark.time);
        // Each mark gets two rows below the grid, the clock time first and the date under it.
        labels.append({QPoint(mark.x, layout.bottomEdge + 10), clock.toString(QStringLiteral("[HH:mm:ss]"))});
        labels.append({QPoint(mark.x, layout.bottomEdge + 25), clock.toString(QStringLiteral("[yy-MM-dd]"))});
    }
}

LiveLineLabel LiveLine::LastPriceLabel(const LiveLineLayout &layout) const
{
    // m_lastY is set only by ticks Plot actually plotted.
    return {QPoint(layout.rightEdge + 10, m_lastY), priceText(m_lastPrice)};
}

QString LiveLine::priceText(double price) const
{
    // Fixed-point with m_digits decimals, so every label shows the product's precision.
    return QString::number(price, 'f', m_digits);
}
