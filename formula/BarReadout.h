#pragma once
// What the chart's data window reads at one bar: the bar's time, open, high, low and close, its
// change against the close before it (as a value and in percent), and each shown pane's line
// outputs with their names and colours, all as the texts the window shows. Reads the engines'
// series as the last run left them; GUI thread only, like the chart.

#include "formula/Comm.h"

#include <QString>
#include <QtGlobal>

#include <vector>

class TGS;

inline const QString kNoReadout = QStringLiteral("-");  // a value the bar does not have

struct ReadoutValue {
    QString Name;
    quint32 Colour = 0;  // 0x00BBGGRR, the line's own
    QString Text;

    bool operator==(const ReadoutValue &) const = default;
};

struct PaneReadout {
    QString Title;  // the pane's indicators
    std::vector<ReadoutValue> Values;

    bool operator==(const PaneReadout &) const = default;
};

struct BarReadout {
    int Bar = -1;  // -1: no bar to read
    QString Time;
    QString Open;
    QString High;
    QString Low;
    QString Close;
    QString Change;         // "+1.25", or kNoReadout without a close before the bar
    QString ChangePercent;  // "+0.07%", or kNoReadout
    int Direction = 0;      // 1 rose, -1 fell, 0 unchanged or unknown
    std::vector<PaneReadout> Panes;
};

// The prices of `bar` of the data engine with `digits` decimals; the change is against the close
// of the bar before, or for the first bar against `refPrice` when the chart has one (a price of
// TGS::kNoRefPrice or below zero is none). A bar outside the series reads nothing (Bar -1).
BarReadout ReadBar(const TGS &data, int bar, int digits, TWeekStyle period, double refPrice);

// The line outputs of a pane's last run at `bar`, as its legend names them, with at least two
// decimals; a value the line does not have there (not computed yet, or not a number) reads
// kNoReadout.
PaneReadout ReadPane(TGS &pane, const QString &title, int bar, int digits);

// The bar's time as the data window writes it: "2024.03.07" for days and weeks, "2024.03" for
// months, "2024.03.07 09:30" for every shorter period.
QString ReadoutTime(double date, double time, TWeekStyle period);
