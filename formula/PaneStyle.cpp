/*
 * Maps the formula language's attribute words to colours and pen settings. LineAttributes walks an
 * attribute list word by word. It reads styles by prefix, widths from "linethickN", and colours
 * through ColourOfWord. ColourOfWord first replaces a word lacking "COLOR" by its value among the
 * engine's "name=value" constants. It then tries the named colours, and finally "COLOR" followed
 * by six hex digits.
 */
#include "formula/PaneStyle.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace {

const std::array<std::pair<const char *, quint32>, 16> kColourWords = {{
    {"COLORBLACK", 0x000000},     {"COLORGRAY", 0x808080},         {"COLORBLUE", 0xFF0000},
    {"COLORLIGHTBLUE", 0x800000}, {"COLORGREEN", 0x00FF00},        {"COLORLIGHTGREEN", 0x008000},
    {"COLORCYAN", 0xFFFF00},      {"COLORLIGHTCYAN", 0x808000},    {"COLORRED", 0x0000FF},
    {"COLORLIGHTRED", 0x000080},  {"COLORMAGENTA", 0xFF00FF},      {"COLORLIGHTMAGENTA", 0x800080},
    {"COLORBROWN", 0x000080},     {"COLORYELLOW", 0x00FFFF},       {"COLORLIGHTGRAY", 0xC0C0C0},
    {"COLORWHITE", 0xFFFFFF},
}};

// Longer words first: "linedashdot" also begins with "linedash".
const std::array<std::pair<const char *, PenStyle>, 4> kStyleWords = {{
    {"linedashdotdot", PenStyle::DashDotDot},
    {"linedashdot", PenStyle::DashDot},
    {"linedash", PenStyle::Dash},
    {"linedot", PenStyle::Dot},
}};

// The first constant whose name before '=' matches, case aside, wins. Entries without '=', or
// starting with it, are skipped. The value is returned as written.
std::optional<QString> ConstantValue(const QString &name, const QStringList &constants)
{
    for (const QString &constant : constants) {
        const qsizetype equals = constant.indexOf(u'=');
        if (equals > 0 && constant.left(equals).compare(name, Qt::CaseInsensitive) == 0)
            return constant.mid(equals + 1);
    }
    return std::nullopt;
}

}  // namespace

QStringList ColourAndStyleWords()
{
    QStringList words;
    for (const auto &[name, colour] : kColourWords)
        words << QString::fromLatin1(name);
    // Style words are stored in lower case and upper-cased here so they match the colour words.
    for (const auto &[name, style] : kStyleWords)
        words << QString::fromLatin1(name).toUpper();
    return words;
}

quint32 ColourOfWord(const QString &word, const QStringList &constants)
{
    QString text = word.toUpper();
    // A word without "COLOR" that no constant names is white. A constant's value is read by the
    // rules below only; it is not looked up again.
    if (!text.contains(QLatin1String("COLOR"))) {
        const std::optional<QString> value = ConstantValue(text, constants);
        if (!value)
            return kColourWhite;
        text = value->toUpper();
    }
    for (const auto &[name, colour] : kColourWords) {
        if (text == QLatin1String(name))
            return colour;
    }
    // Example: "COLOR0000FF" has 11 characters and the hex digits "0000FF", so it reads as
    // 0x0000FF.
    const QString digits = text.mid(5);
    const bool hex = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');  // upper-cased above
    });
    if (text.size() == 11 && text.startsWith(QLatin1String("COLOR")) && hex)
        return digits.toUInt(nullptr, 16);
    return kColourWhite;
}

PenAttributes LineAttributes(const QString &attributes, const QStringList &constants)
{
    PenAttributes pen;
    for (const QString &word : attributes.split(u',')) {
        // An empty word stops the scan, so words after ",," are ignored.
        if (word.isEmpty())
            break;
        for (const auto &[name, style] : kStyleWords) {
            if (word.startsWith(QLatin1String(name), Qt::CaseInsensitive)) {
                pen.style = style;
                break;
            }
        }
        // A later colour word overrides an earlier one.
        if (word.startsWith(QLatin1String("color"), Qt::CaseInsensitive))
            pen.colour = ColourOfWord(word, constants);
        // Only the one character after "linethick" is read. "linethick3" gives 3 and "linethick12"
        // gives 1, while "linethick0" leaves the width at 1.
        if (word.startsWith(QLatin1String("linethick"), Qt::CaseInsensitive) && word.size() > 9) {
            const int digit = word.at(9).digitValue();
            if (digit >= 1 && digit <= 9)
                pen.width = digit;
        }
    }
    return pen;
}
