// The language pack's formats filled in order, and what stays as written.

#include "shell/TextFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(TextFormat, FillsPlaceholdersInOrder)
{
    const struct {
        const char *format;
        QVariantList arguments;
        const char *text;
    } cases[] = {
        {"用户：%s（%s）  余额：%.2f  赠金：%.2f  合计：%.2f", {"ZR1001", "王大明", 50000, 500.5, -20},
         "用户：ZR1001（王大明）  余额：50000.00  赠金：500.50  合计：-20.00"},
        {"%s  %d%s", {"黄金", 5, "分钟"}, "黄金  5分钟"},
        {"%f|%.0f|100%%", {1.5, 2.4}, "1.500000|2|100%"},
        {"%s and %s", {"one"}, "one and %s"},                 // no argument left
        {"%x %n %.f %5d %s", {"kept"}, "%x %n %.f %5d kept"},  // unknown forms stay
        {"trailing %", {1}, "trailing %"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.arguments), QString::fromUtf8(c.text)) << c.format;
}

}  // namespace
