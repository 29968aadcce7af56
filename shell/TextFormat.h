#pragma once
// Formats with "%s", "%d" and "%.Nf" placeholders, as the language pack's texts carry them.
// The placeholders take the arguments in order; "%%" is a percent sign. Anything else, and a
// placeholder without an argument left, stays as written: a text from a file never reaches
// printf.

#include <QString>
#include <QVariantList>

QString FormatText(const QString &format, const QVariantList &arguments);

// An order's result as the terminal shows it everywhere: two decimals with a plus sign before a
// gain ("+8.00", "-100.00"), and "0.00" for a result that rounds to none, never "-0.00".
QString ResultText(double result);
