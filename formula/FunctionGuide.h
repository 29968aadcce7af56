#pragma once
// What each name of the function table takes and does, for an editor's completion: the
// arguments as a formula writes them and the number of a one-line description in the language
// pack. Data names take no arguments.

#include <QString>

#include <span>

struct FunctionGuideEntry {
    const char *name;       // upper case, as a formula usually spells it
    const char *arguments;  // "X,N"; empty for a data name
    int description;        // its text number in the language pack
};

// One entry for every name of the built-in function table, in the table's order.
std::span<const FunctionGuideEntry> FunctionGuide();
// The entry of `name` (any case), or none.
const FunctionGuideEntry *FindFunctionGuide(const QString &name);
// "MA(X,N)" for a function, "CLOSE" for a data name.
QString FunctionSignature(const FunctionGuideEntry &entry);
