// The attribute words of a drawn output: colour words, names defined with RGB, and the pen of a
// line from its attribute list.

#include "formula/PaneStyle.h"
#include "formula/TGS.h"

#include <gtest/gtest.h>

namespace {

TEST(ColourWords, EveryFormOfAColourWordIsRead)
{
    struct Case {
        const char *word;
        quint32 colour;
    };
    const QStringList constants = {QStringLiteral("mine=COLOR0000FF"), QStringLiteral("mycolor=COLOR0000FF"), QStringLiteral("n=5")};
    const Case cases[] = {
        {"COLORRED", 0x0000FF},
        {"colorlightblue", 0x800000},
        {"COLORBROWN", 0x000080},
        {"COLOR00FFFF", 0x00FFFF},  // yellow, six digits BBGGRR
        {"COLORFFFF00", 0xFFFF00},  // cyan
        {"color1a2b3c", 0x1A2B3C},
        {"COLOR12345", kColourWhite},   // ten characters
        {"COLOR12345G", kColourWhite},  // not hexadecimal
        {"COLORPURPLE", kColourWhite},
        {"MINE", 0x0000FF},             // a name defined with RGB
        {"MYCOLOR", kColourWhite},      // with "COLOR" in it, a name is read as a colour word
        {"N", kColourWhite},            // a constant that is no colour
        {"UNKNOWN", kColourWhite},
        {"", kColourWhite},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ColourOfWord(QString::fromLatin1(c.word), constants), c.colour) << c.word;
}

TEST(ColourWords, TheEngineReadsTheNamesItsFormulaDefinedWithRgb)
{
    TGS engine;
    const double closes[] = {1, 2, 3};
    ASSERT_TRUE(engine.LoadSeries(QStringLiteral("close"), closes, 3));
    ASSERT_TRUE(engine.CompileText(QStringLiteral("ORANGE:=RGB(255,128,0);X:C,ORANGE;"))) << qPrintable(engine.LastError());
    engine.Execute();
    EXPECT_EQ(engine.ColourOf(QStringLiteral("orange")), 0x0080FFu);
}

TEST(LineAttributes, WordsApplyInOrderUntilAnEmptyOne)
{
    struct Case {
        const char *attributes;
        PenAttributes pen;
    };
    const Case cases[] = {
        {"", {}},
        {"colorred,linethick3,linedot", {PenStyle::Dot, 0x0000FF, 3}},
        {"linedashdotdot", {PenStyle::DashDotDot, kColourWhite, 1}},
        {"linedashdot", {PenStyle::DashDot, kColourWhite, 1}},
        {"linedash,linedot", {PenStyle::Dot, kColourWhite, 1}},  // the last style wins
        {"linethick0,linethick", {}},                               // no digit 1 to 9
        {"colorred,,linethick5", {PenStyle::Solid, 0x0000FF, 1}},    // the empty word ends the list
        {"colorblue,colorgreen", {PenStyle::Solid, 0x00FF00, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LineAttributes(QString::fromLatin1(c.attributes), {}), c.pen) << c.attributes;
}

}  // namespace
