#pragma once
// The data window as the chart paints it: a small framed panel of rows (the bar's time and
// prices, its change, then each pane's lines in their colours) over the price pane, in its
// top-left corner under the title, far from the newest bars; while the bar it reads lies under
// that corner, just right of that bar. GUI thread only.

#include "formula/BarReadout.h"

#include <QRect>
#include <QRgb>

#include <vector>

class QPainter;
class TextStamps;

struct DataWindowColours {
    QRgb Ground;
    QRgb Frame;
    QRgb Ink;  // labels, prices and pane titles
    QRgb Rise;
    QRgb Fall;
};

// Where the panel goes in `plot`, its top at `top`: the left corner, unless the bar read (from
// `barLeft` to `barRight`) lies under it, then right of that bar, never past the plot's right
// edge. Empty when the plot cannot hold the panel's width.
QRect DataWindowPlace(QSize panel, const QRect &plot, int top, int barLeft, int barRight);

class DataWindowPanel {
public:
    DataWindowPanel(TextStamps &texts, const BarReadout &readout);
    QSize Size() const;
    // Paints the panel into `at` (as big as Size()); rows beyond its bottom are cut.
    void Paint(QPainter &painter, const QRect &at, const DataWindowColours &colours) const;

private:
    enum class Ink { Panel, Rise, Fall, Line };
    struct Row {
        QString Label;
        QString Value;
        Ink Colour = Ink::Panel;
        quint32 LineColour = 0;  // 0x00BBGGRR, for Ink::Line
    };

    QRgb inkOf(const Row &row, const DataWindowColours &colours) const;

    TextStamps &m_texts;
    std::vector<Row> m_rows;
    int m_labelWidth = 0;
    int m_valueWidth = 0;
};
