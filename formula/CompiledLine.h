#pragma once
// A compiled line taken apart once per compile, so that runs do not re-read its text.

#include <QString>
#include <QStringList>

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
    QString op;             // Operator
    QString left;
    QString right;

    // `text` as stored in the program; the line is read in lower case.
    static CompiledLine Decode(const QString &text);
};
