#pragma once
// The time axis under the last pane of a K-line chart: which bars get a tick and which a label,
// and the label's text by the period kind. Ticks belong to bar indexes, so they stay with their
// bars while the view scrolls.

#include "formula/Comm.h"

#include <QString>

enum class TimeAxisMark { None, Tick, LabelledTick };

// Every fourth bar has a short tick, every eighth a longer one with a label.
TimeAxisMark TimeAxisMarkOf(int barIndex);

// The label of a bar from its "date" (YYYYMMDD) and "time" (HHMM) values: "2024.03.07" for days
// and weeks, "2024.03" for months, "7/3 09:30" (day first) for every other period kind.
QString TimeAxisLabel(double date, double time, TWeekStyle kind);
