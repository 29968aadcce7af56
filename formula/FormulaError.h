#pragma once
// An error of a formula where the editor can mark it: the line and the position in that line
// (both from 1, the position counted in characters of the source text) and the engine's message.

#include <QString>

struct FormulaError {
    int line = 0;
    int column = 0;
    QString message;

    bool operator==(const FormulaError &) const = default;
};
