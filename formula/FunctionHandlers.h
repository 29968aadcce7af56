#pragma once
// The handlers of the built-in functions, one per family; a handler tells the members of its
// family apart by the function name it receives.

#include <QString>
#include <QStringList>

class TGS;

namespace functions {

#define ZOR_FORMULA_HANDLER(name) \
    bool name(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)

ZOR_FORMULA_HANDLER(OneArgument);   // ABS ... BARSSINCE: element-wise over one series or number
ZOR_FORMULA_HANDLER(TwoArguments);  // MAX MIN POW MOD CROSS
ZOR_FORMULA_HANDLER(Window);        // MA EMA ... SLOPE: a series and a period
ZOR_FORMULA_HANDLER(Sma);
ZOR_FORMULA_HANDLER(Statistics);    // STD STDP VAR VARP DEVSQ AVEDEV
ZOR_FORMULA_HANDLER(If);
ZOR_FORMULA_HANDLER(Between);
ZOR_FORMULA_HANDLER(Exist);
ZOR_FORMULA_HANDLER(Run);           // EVERY UPNDAY DOWNNDAY BARSLASTCOUNT
ZOR_FORMULA_HANDLER(Last);
ZOR_FORMULA_HANDLER(Nday);
ZOR_FORMULA_HANDLER(Input);
ZOR_FORMULA_HANDLER(Const);
ZOR_FORMULA_HANDLER(RefDate);
ZOR_FORMULA_HANDLER(QuoteValue);    // DYNAINFO FINANCE
ZOR_FORMULA_HANDLER(Rgb);
ZOR_FORMULA_HANDLER(Drawing);       // PLOYLINE ... BTX: records for the pane to draw
ZOR_FORMULA_HANDLER(Range);
ZOR_FORMULA_HANDLER(Unsupported);   // WINNER COST PEAK TROUGH

#undef ZOR_FORMULA_HANDLER

}  // namespace functions
