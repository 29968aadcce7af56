/*
 * Builds the cached lookup entry for one lower-case name. It records the name's constant prefix,
 * whether it must be looked up at every use, and its value when the text is a plain number. The
 * derived-source and quote-name checks decide that flag, and PlainNumber reads the number.
 */
#include "formula/ResolvedName.h"

#include <QStringList>

#include <algorithm>

namespace {

// Names whose value comes from the chart's quote records, which change between runs.
bool isQuoteName(const QString &name)
{
    // The names are matched exactly and case-sensitively, which is why the constructor expects a
    // lower-case name.
    static const QStringList kQuoteNames = {
        QStringLiteral("capital"), QStringLiteral("totalcapital"), QStringLiteral("advance"),
        QStringLiteral("decline"), QStringLiteral("indexa"),       QStringLiteral("indexadv"),
        QStringLiteral("indexdec"), QStringLiteral("indexc"),      QStringLiteral("indexh"),
        QStringLiteral("indexl"),  QStringLiteral("indexo"),       QStringLiteral("indexv"),
    };
    return kQuoteNames.contains(name);
}

}  // namespace

ResolvedName::ResolvedName(const QString &lowerName)
    : text(lowerName)
    , constantPrefix(lowerName + u'=')
    , resolvedAfresh(!DerivedSource(lowerName).isEmpty() || isQuoteName(lowerName))
    , number(PlainNumber(lowerName))
{
}

QString DerivedSource(const QString &lowerName)
{
    static const QStringList kDateParts = {QStringLiteral("datetoday"), QStringLiteral("year"), QStringLiteral("month"),
                                           QStringLiteral("day"), QStringLiteral("week")};
    static const QStringList kTimeParts = {QStringLiteral("hour"), QStringLiteral("minute"), QStringLiteral("fromopen")};
    if (kDateParts.contains(lowerName))
        return QStringLiteral("date");
    if (kTimeParts.contains(lowerName))
        return QStringLiteral("time");
    return {};
}

std::optional<double> PlainNumber(const QString &text)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; });
    if (!plain)
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}
