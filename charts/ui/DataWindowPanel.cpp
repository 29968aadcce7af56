/*
 * Lays out and paints the chart's data window. The constructor turns a bar readout into
 * label/value rows and measures both columns, and Size derives the panel's pixel size from them.
 * DataWindowPlace puts the panel at the plot's left margin unless the bar under the mouse lies
 * beneath it. Paint then draws the framed panel at the place chosen.
 */
#include "charts/ui/DataWindowPanel.h"

#include "charts/ui/ChartTexts.h"
#include "formula/ui/PaneColours.h"
#include "formula/ui/TextStamps.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kPadding = 4;    // inside the frame
constexpr int kColumnGap = 8;  // between labels and values
constexpr int kRowGap = 1;
constexpr int kMargin = 4;     // between the panel and the plot's edges

}  // namespace

QRect DataWindowPlace(QSize panel, const QRect &plot, int top, int barLeft, int barRight)
{
    // An empty rect is returned when the panel and both margins are wider than the plot, so no
    // panel is shown.
    if (panel.width() + 2 * kMargin > plot.width())
        return {};
    QRect place(QPoint(plot.left() + kMargin, top), panel);
    // When the bar's span overlaps the panel, with a margin on its right, the panel moves just
    // right of the bar, but no further than flush with the plot's right margin. Example: plot
    // 0..399, panel 120 wide, bar at 100..110: the place starts at 4..123, overlaps the bar and
    // moves to min(115, 276) = 115.
    if (barRight >= place.left() && barLeft <= place.right() + kMargin)
        place.moveLeft(std::min(barRight + 1 + kMargin, plot.right() - kMargin - panel.width() + 1));
    return place;
}

DataWindowPanel::DataWindowPanel(TextStamps &texts, const BarReadout &readout)
    : m_texts(texts)
{
    // Change and change percent take the rise or fall colour by the bar's direction; a flat bar
    // uses the panel ink.
    const Ink change = readout.Direction > 0 ? Ink::Rise : readout.Direction < 0 ? Ink::Fall : Ink::Panel;
    m_rows = {
        {ChartText(kTextReadoutTime), readout.Time},
        {ChartText(kTextReadoutOpen), readout.Open},
        {ChartText(kTextReadoutHigh), readout.High},
        {ChartText(kTextReadoutLow), readout.Low},
        {ChartText(kTextReadoutClose), readout.Close},
        {ChartText(kTextReadoutChange), readout.Change, change},
        {ChartText(kTextReadoutChangePercent), readout.ChangePercent, change},
    };
    for (const PaneReadout &pane : readout.Panes) {
        if (pane.Values.empty())
            continue;
        // A pane adds a title row with an empty value, then one row per value in that value's line
        // colour; a pane with no values adds nothing.
        m_rows.push_back({pane.Title, {}});
        for (const ReadoutValue &value : pane.Values)
            m_rows.push_back({value.Name, value.Text, Ink::Line, value.Colour});
    }
    for (const Row &row : m_rows) {
        if (row.Value.isEmpty())
            continue;  // a pane's title spans both columns
        m_labelWidth = std::max(m_labelWidth, m_texts.Width(row.Label));
        m_valueWidth = std::max(m_valueWidth, m_texts.Width(row.Value));
    }
    // A title wider than the label column plus the gap widens the value column so the title fits
    // across both. Example: labels 40 wide, a title 100 wide and a gap of 8 make the value column
    // at least 52.
    for (const Row &row : m_rows)
        if (row.Value.isEmpty())
            m_valueWidth = std::max(m_valueWidth, m_texts.Width(row.Label) - m_labelWidth - kColumnGap);
}

QSize DataWindowPanel::Size() const
{
    const int rowHeight = m_texts.TextHeight() + kRowGap;
    return {2 * kPadding + m_labelWidth + kColumnGap + m_valueWidth, 2 * kPadding + int(m_rows.size()) * rowHeight};
}

QRgb DataWindowPanel::inkOf(const Row &row, const DataWindowColours &colours) const
{
    switch (row.Colour) {
    case Ink::Rise:
        return colours.Rise;
    case Ink::Fall:
        return colours.Fall;
    case Ink::Line:
        return RgbOfBgr(row.LineColour);
    case Ink::Panel:
        break;
    }
    return colours.Ink;
}

void DataWindowPanel::Paint(QPainter &painter, const QRect &at, const DataWindowColours &colours) const
{
    painter.save();
    painter.setClipRect(at, Qt::IntersectClip);
    painter.fillRect(at, QColor::fromRgb(colours.Ground));
    painter.setPen(QColor::fromRgb(colours.Frame));
    // Shrinking by one pixel on the right and bottom keeps the one-pixel frame inside the rect.
    painter.drawRect(at.adjusted(0, 0, -1, -1));
    const int rowHeight = m_texts.TextHeight() + kRowGap;
    const int valueRight = at.left() + kPadding + m_labelWidth + kColumnGap + m_valueWidth;
    int top = at.top() + kPadding;
    for (const Row &row : m_rows) {
        if (row.Value.isEmpty()) {  // a pane's title, in the frame's colour
            painter.drawImage(at.left() + kPadding, top, m_texts.Stamp(row.Label, colours.Frame));
        } else {
            const QRgb ink = inkOf(row, colours);
            // Labels of indicator values take their line colour; all other labels use the panel
            // ink.
            painter.drawImage(at.left() + kPadding, top, m_texts.Stamp(row.Label, row.Colour == Ink::Line ? ink : colours.Ink));
            const QImage &value = m_texts.Stamp(row.Value, ink);
            painter.drawImage(valueRight - value.width(), top, value);  // figures right-aligned
        }
        top += rowHeight;
    }
    painter.restore();
}
