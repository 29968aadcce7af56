#pragma once
// The live line of one product: its ticks of the current time window as a line over a grid of
// five by five cells, price labels on the left, captions above and time labels below. This is
// what is drawn where, in pixels of a picture of the window's size; TCanvasTick paints it.
//
// Ticks are tick-list entries "time=price" (server-clock seconds, the price as received). The
// highest and lowest price seen, each padded by one step of the second-last decimal, set the
// vertical scale; they persist from pass to pass until the product is set again or the hourly
// pruning resets them.

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

inline constexpr int kLiveLineSideMargin = 60;     // left and right of the grid
inline constexpr int kLiveLineTopMargin = 50;      // above and below the grid
inline constexpr int kLiveLineGridTop = 10;        // where the frame's sides begin
inline constexpr int kLiveLineGridCells = 5;

struct LiveLineLayout {
    int width = 0;
    int height = 0;
    int rightEdge = 0;
    int bottomEdge = 0;
    int plotWidth = 0;
    int plotHeight = 0;
    double stepX = 0;
    double stepY = 0;
    double xAtTwoFifths = 0;
    double xAtFourFifths = 0;

    static LiveLineLayout ForSize(int width, int height);
};

// Server-clock seconds, both ends included.
struct LiveLineWindow {
    qint64 start = 0;
    qint64 end = 0;

    bool operator==(const LiveLineWindow &) const = default;
};

// A text drawn with its top left corner at `topLeft`.
struct LiveLineLabel {
    QPoint topLeft;
    QString text;

    bool operator==(const LiveLineLabel &) const = default;
};

// Minute 59, second 59: the drawer cuts its tick list down to the newest tick.
bool IsLiveLinePruneSecond(qint64 serverSeconds);

// The entry that starts the line at `windowStart` with the price of the newest tick before it;
// none when no tick is older. Throws std::invalid_argument at a malformed entry on the way.
std::optional<QString> StartPointEntry(const QStringList &entries, qint64 windowStart);

class LiveLine {
public:
    // `period` in minutes; the prices have `digits` decimals. Clears the highest and lowest.
    void SetProduct(int period, int digits);
    void ResetExtremes();

    // The window that holds the clock's time: periods up to an hour count minutes from the
    // hour, periods up to a day count hours from midnight. Any other period keeps the window.
    void SetWindowAt(qint64 serverSeconds);

    // One pass over the entries, in list order: the points of the ticks inside the window,
    // starting at the left edge. The tick that first sets the lowest price is not plotted, so
    // that the scale never divides by zero. Throws std::invalid_argument at a malformed entry.
    QList<QPoint> Plot(const QStringList &entries, const LiveLineLayout &layout);

    // Price labels from the lowest at the bottom to the highest at the top, the three
    // captions, and the time labels of the window's start, 2/5, 4/5 and end.
    QList<LiveLineLabel> Labels(const LiveLineLayout &layout) const;
    // The latest price beside the right edge, at the height of the latest tick.
    LiveLineLabel LastPriceLabel(const LiveLineLayout &layout) const;

    LiveLineWindow window() const { return m_window; }
    // Where a server-clock time falls across the grid (outside it for a time outside the window),
    // and the row of a price within the prices plotted so far; nothing before a scale or for a
    // price outside them.
    double ColumnAt(qint64 seconds, const LiveLineLayout &layout) const;
    std::optional<int> RowAt(double price, const LiveLineLayout &layout) const;
    double lastPrice() const { return m_lastPrice; }
    // Pixels per price unit; 0 until a tick has been plotted.
    double priceScale() const { return m_priceScale; }
    double pad() const { return m_pad; }
    double highest() const { return m_max; }
    double lowest() const { return m_min; }
    QPoint lastPoint() const { return {m_lastX, m_lastY}; }

private:
    void addPriceLabels(QList<LiveLineLabel> &labels, const LiveLineLayout &layout) const;
    void addTimeLabels(QList<LiveLineLabel> &labels, const LiveLineLayout &layout) const;
    QString priceText(double price) const;

    int m_period = 0;
    int m_digits = 0;
    double m_pad = 0;
    LiveLineWindow m_window;
    double m_priceScale = 0;
    double m_max = 0;  // 0: not set yet
    double m_min = 0;  // 0: not set yet
    double m_lastPrice = 0;
    int m_lastX = 0;
    int m_lastY = 0;
};
