/*
 * Reads a formula output descriptor of the form "function=rest" into a PaneOutput. For "syline",
 * the rest is split at "::" into one series name and the attribute words. For the functions in the
 * table, the rest is split at commas into argument texts. The painter then asks IsStick whether
 * the scale must reach zero, and ScaleArguments which argument positions span the scale.
 */
#include "formula/PaneOutputs.h"

#include <array>
#include <utility>

namespace {

// Function names are matched exactly and case-sensitively. A name that is neither here nor
// "syline" leaves the kind Unknown with no arguments.
const std::array<std::pair<const char16_t *, OutputKind>, 10> kFunctions = {{
    {u"partline", OutputKind::PartLine},
    {u"ployline", OutputKind::PolyLine},
    {u"drawicon", OutputKind::DrawIcon},
    {u"drawtext", OutputKind::DrawText},
    {u"stickline", OutputKind::StickLine},
    {u"drawkline", OutputKind::DrawKLine},
    {u"colorstick", OutputKind::ColorStick},
    {u"volstick", OutputKind::VolStick},
    {u"twr", OutputKind::Twr},
    {u"btx", OutputKind::Btx},
}};

// A line's own "colorstick" word makes it a colour stick rather than a coloured line.
bool hasWord(const QString &attributes, QStringView word)
{
    // Each comma-separated word is trimmed and compared case aside, so "colorwhite, ColorStick"
    // matches but "colorsticks" does not.
    for (const QStringView part : QStringView(attributes).split(u','))
        if (part.trimmed().compare(word, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

}  // namespace

PaneOutput PaneOutput::Parse(const QString &descriptor)
{
    PaneOutput output;
    const qsizetype equals = descriptor.indexOf(u'=');
    if (equals < 0)
        return output;
    const QStringView function = QStringView(descriptor).left(equals);
    const QStringView rest = QStringView(descriptor).mid(equals + 1);
    if (function == u"syline") {
        const qsizetype separator = rest.indexOf(u"::");
        // Without "::", the whole rest is the name and the attributes stay empty.
        output.Arguments << (separator < 0 ? rest : rest.left(separator)).toString();
        output.Attributes = separator < 0 ? QString() : rest.mid(separator + 2).toString();
        output.Kind = hasWord(output.Attributes, u"colorstick") ? OutputKind::ColorStick : OutputKind::Line;
        return output;
    }
    // There is no break, but the names are distinct, so at most one entry sets the kind.
    for (const auto &[name, kind] : kFunctions) {
        if (function == name) {
            output.Kind = kind;
            output.Arguments = rest.toString().split(u',');
        }
    }
    return output;
}

bool PaneOutput::IsStick() const
{
    // For a plain line, this is a case-sensitive substring test that needs the comma after the
    // word. "ma::stick," counts as a stick, while a final "stick" without a comma does not.
    return Kind == OutputKind::ColorStick || Kind == OutputKind::VolStick
        || (Kind == OutputKind::Line && Attributes.contains(QStringLiteral("stick,")));
}

std::vector<int> PaneOutput::ScaleArguments() const
{
    // PolyLine, DrawIcon and DrawText scale on their second argument only, StickLine on its first
    // two, and DrawKLine on all four. Unknown scales on none.
    switch (Kind) {
    case OutputKind::Line:
    case OutputKind::PartLine:
    case OutputKind::ColorStick:
    case OutputKind::VolStick:
    case OutputKind::Twr:
    case OutputKind::Btx:
        return {0};
    case OutputKind::PolyLine:
    case OutputKind::DrawIcon:
    case OutputKind::DrawText:
        return {1};
    case OutputKind::StickLine:
        return {0, 1};
    case OutputKind::DrawKLine:
        return {0, 1, 2, 3};
    case OutputKind::Unknown:
        break;
    }
    return {};
}
