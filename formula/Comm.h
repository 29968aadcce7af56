#pragma once
// The enumerations the K-line chart and its formula engines share, and the two period tables
// indexed by the period kind: its caption and its length in minutes.

#include <QString>

#include <array>

enum class TQuanStyle { qsNone, qsBack, qsBefore };  // rights adjustment
enum class TKStyple { ksBar, ksAmericia };            // candles, open-high-low-close bars
enum class BackStyle { wNone, wLeft, wRight, wTop, wBottom, wLeftTop, wLeftBottom, wRightTop, wRightBottom, wCenter };
enum class TWeekStyle { wsMin1, wsMin5, wsMin10, wsMin15, wsMin30, wsH1, wsH4, wsDay, wsWeek, wsMonth, wsFenBi, wsNone };

struct PeriodKind {
    const char16_t *caption;
    int minutes;  // 0 for the tick line
};

// Indexed by TWeekStyle up to wsFenBi; wsNone has neither caption nor length.
inline constexpr std::array<PeriodKind, 11> kPeriodKinds = {{
    {u"1分钟", 1},
    {u"5分钟", 5},
    {u"10分钟", 10},
    {u"15分钟", 15},
    {u"30分钟", 30},
    {u"1小时", 60},
    {u"4小时", 240},
    {u"日线", 1440},
    {u"周线", 10080},
    {u"月线", 43200},
    {u"分笔线", 0},
}};

inline QString PeriodCaption(TWeekStyle kind)
{
    const auto index = std::size_t(kind);
    return index < kPeriodKinds.size() ? QString::fromUtf16(kPeriodKinds[index].caption) : QString();
}
