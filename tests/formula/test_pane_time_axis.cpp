// The time axis of a K-line pane: the marks that stay with their bars and the labels per period
// kind, and the period tables the chart and its engines share.

#include "formula/PaneTimeAxis.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeAxis, EveryEighthBarIsLabelledAndEveryFourthTicked)
{
    const TimeAxisMark expected[] = {TimeAxisMark::LabelledTick, TimeAxisMark::None, TimeAxisMark::None,
                                     TimeAxisMark::None,         TimeAxisMark::Tick, TimeAxisMark::None,
                                     TimeAxisMark::None,         TimeAxisMark::None, TimeAxisMark::LabelledTick};
    for (int bar = 0; bar < 9; ++bar)
        EXPECT_EQ(TimeAxisMarkOf(bar), expected[bar]) << bar;
    EXPECT_EQ(TimeAxisMarkOf(1600), TimeAxisMark::LabelledTick);
    EXPECT_EQ(TimeAxisMarkOf(1604), TimeAxisMark::Tick);
}

TEST(TimeAxis, LabelsFollowThePeriodKind)
{
    struct Case {
        TWeekStyle kind;
        double date;
        double time;
        const char *label;
    };
    const Case cases[] = {
        {TWeekStyle::wsDay, 20240307, 0, "2024.03.07"},
        {TWeekStyle::wsWeek, 20241231.9, 0, "2024.12.31"},  // truncated, not rounded
        {TWeekStyle::wsMonth, 20240307, 0, "2024.03"},
        {TWeekStyle::wsMin5, 20240307, 930, "7/3 09:30"},   // day first
        {TWeekStyle::wsH1, 20241115, 2300, "15/11 23:00"},
        {TWeekStyle::wsMin1, 20240101, 5, "1/1 00:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TimeAxisLabel(c.date, c.time, c.kind), QString::fromLatin1(c.label)) << c.label;
}

TEST(TimeAxis, ThePeriodTablesNameEveryKind)
{
    EXPECT_EQ(PeriodCaption(TWeekStyle::wsDay), QStringLiteral("日线"));
    EXPECT_EQ(PeriodCaption(TWeekStyle::wsFenBi), QStringLiteral("分笔线"));
    EXPECT_EQ(PeriodCaption(TWeekStyle::wsNone), QString());
    EXPECT_EQ(kPeriodKinds[std::size_t(TWeekStyle::wsH4)].minutes, 240);
    EXPECT_EQ(kPeriodKinds[std::size_t(TWeekStyle::wsMonth)].minutes, 43200);
}

}  // namespace
