#pragma once
// A name of a compiled line (a result, an argument or an operand) with the series it resolved to
// last, so that reruns of the program do not look the name up again. The series is reused while
// neither the inputs nor the results changed what a name finds since; names whose lookup computes
// or reads changing values (the series derived from "date" and "time", the chart's quote values)
// are looked up at every use.

#include <QString>

#include <cstdint>
#include <optional>

struct Tbian;

struct ResolvedName {
    ResolvedName() = default;
    // A name in lower case, as the compiled lines are read.
    explicit ResolvedName(const QString &lowerName);

    QString text;
    QString constantPrefix;  // text + "=", as the constants begin
    bool resolvedAfresh = false;
    std::optional<double> number;  // the text itself read as a number

    // What the last lookup found, and the versions of the two series lists it saw.
    Tbian *series = nullptr;
    std::uint64_t inputsVersion = 0;
    std::uint64_t resultsVersion = 0;
};

// The source series ("date" or "time") of a series derived from it, or empty.
QString DerivedSource(const QString &lowerName);
// The number a text stands for when it is one: digits, "-" and "." only, and a valid number.
std::optional<double> PlainNumber(const QString &text);
