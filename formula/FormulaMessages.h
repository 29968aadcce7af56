#pragma once
// Where the formula engine shows the messages that need the user's attention (an empty program,
// an unknown function, a run-time error). The charts show them in message boxes.

#include <QString>

class FormulaMessages {
public:
    virtual ~FormulaMessages() = default;
    virtual void ShowMessage(const QString &text) = 0;
};
