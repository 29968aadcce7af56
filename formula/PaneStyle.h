#pragma once
// The attribute words of the formula language as a pane is drawn: colour words ("COLORRED",
// "COLOR0000FF", a name defined with RGB) and the pen of a drawn line ("linedot", "linethick3").
// Colours are numbers 0x00BBGGRR, as the formulas write them. Pure functions, any thread.

#include <QString>
#include <QStringList>
#include <QtGlobal>

inline constexpr quint32 kColourWhite = 0xFFFFFF;

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot };

struct PenAttributes {
    PenStyle style = PenStyle::Solid;
    quint32 colour = kColourWhite;  // the pen's and the text's
    int width = 1;

    bool operator==(const PenAttributes &) const = default;
};

// The colour words ("COLORRED", ...) and line-style words ("LINEDASH", ...) the painter reads,
// in upper case: what an editor colours as such.
QStringList ColourAndStyleWords();

// The colour a word names, case aside. A word without "COLOR" is first looked up among the
// engine's constants ("name=value", as RGB leaves them); a word no rule reads is white.
quint32 ColourOfWord(const QString &word, const QStringList &constants);

// The pen of an output's attribute list ("colorred,linethick3,linedot"), starting from a solid
// white pen one pixel wide. Words apply in order; an empty word ends the list.
PenAttributes LineAttributes(const QString &attributes, const QStringList &constants);
