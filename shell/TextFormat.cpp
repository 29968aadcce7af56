/*
 * Walks a format once, copying its characters and replacing each placeholder that parses with the
 * next argument. ResultText shapes an order result as two-decimal text.
 */
#include "shell/TextFormat.h"

#include <algorithm>

namespace {

// The placeholder at `at` (just after '%'): its length and its text for `argument`, or 0.
qsizetype placeholder(const QString &format, qsizetype at, const QVariant &argument, QString &text)
{
    if (at >= format.size())
        return 0;
    const QChar kind = format.at(at);
    if (kind == u's') {
        text = argument.toString();
        return 1;
    }
    if (kind == u'd') {
        text = QString::number(argument.toLongLong());
        return 1;
    }
    // For "%.2f", at points to '.', and at most two digits are read after it, so ".2f" returns
    // length 3. In "%.123f" the reading stops after "12", finds '3' instead of 'f', and fails. A
    // plain "%f" uses 6 decimals and returns length 1.
    qsizetype end = at;
    int decimals = 6;
    if (kind == u'.') {
        ++end;
        const qsizetype digits = end;
        while (end < format.size() && format.at(end).isDigit() && end - digits < 2)
            ++end;
        if (end == digits)
            return 0;
        decimals = format.mid(digits, end - digits).toInt();
    }
    if (end >= format.size() || format.at(end) != u'f')
        return 0;
    text = QString::number(argument.toDouble(), 'f', decimals);
    return end - at + 1;
}

}  // namespace

QString FormatText(const QString &format, const QVariantList &arguments)
{
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format.at(i) != u'%') {
            result += format.at(i);
            continue;
        }
        if (i + 1 < format.size() && format.at(i + 1) == u'%') {
            result += u'%';
            ++i;
            continue;
        }
        QString text;
        // Only a placeholder that parses consumes an argument. With "%x", or with no arguments
        // left, the lone '%' is copied and the characters after it are copied as they are.
        const qsizetype length = next < arguments.size() ? placeholder(format, i + 1, arguments.at(next), text) : 0;
        if (length == 0) {
            result += u'%';
            continue;
        }
        result += text;
        ++next;
        i += length;
    }
    return result;
}

QString ResultText(double result)
{
    const QString text = QString::number(result, 'f', 2);
    // The two-decimal text counts as zero when it holds only zeros, points and a minus sign. Both
    // -0.004 ("-0.00") and 0.004 ("0.00") give "0.00", so there is no "+0.00".
    const bool zero = std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'0' || c == u'.' || c == u'-'; });
    if (zero)  // "-0.00" too
        return QStringLiteral("0.00");
    return result > 0 ? u'+' + text : text;
}
