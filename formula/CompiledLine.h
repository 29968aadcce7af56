#pragma once
// A compiled line taken apart once per compile, so that runs do not re-read its text: its parts,
// its operator, its function's handler and its names with what they resolve to.

#include "formula/ResolvedName.h"
#include "formula/TFunclist.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class BinaryOperator { Add, Subtract, Multiply, Divide, Greater, GreaterEqual, Less, LessEqual, Equal, Or, And };

// The operator a text names ("&&" is "&"), or none.
std::optional<BinaryOperator> BinaryOperatorOf(const QString &text);

struct CompiledLine {
    enum class Kind {
        Skip,       // empty or a comment
        Directive,  // TECHNAME, TECHTITLE or DRAWK
        Call,       // a function call
        Operator,   // one binary operator
        Value,      // a name, number or constant without operator
        Nothing,    // parentheses in any other arrangement
    };

    Kind kind = Kind::Skip;
    bool output = false;  // ":" assignment: a drawn output
    QString name;         // lower case; empty for a line without head
    QString data;
    QString attributes;
    QString function;       // Call
    QStringList arguments;  // Call: the texts up to the first empty one
    FunctionHandler handler = nullptr;  // Call: from the engine's function table; none stops the run
    std::optional<BinaryOperator> binary;  // Operator
    QString left;
    QString right;

    // The same names, resolved.
    ResolvedName result;
    ResolvedName value;  // Value: the data
    std::vector<ResolvedName> argumentNames;
    ResolvedName leftName;
    ResolvedName rightName;

    // `text` as stored in the program; the line is read in lower case.
    static CompiledLine Decode(const QString &text);
    // Gives an unnamed line the name of its result.
    void Rename(const QString &lowerName);
};
