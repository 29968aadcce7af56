#pragma once
// Engines with bars loaded and their messages captured, for the formula tests.

#include "formula/FormulaMessages.h"
#include "formula/TGS.h"

#include <QStringList>

#include <ostream>
#include <vector>

// Readable failure output for texts.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class CapturedMessages : public FormulaMessages {
public:
    void ShowMessage(const QString &text) override { shown << text; }
    QStringList shown;
};

// An engine whose first input is "close" with the given values, messages captured.
struct FormulaEngine {
    explicit FormulaEngine(const std::vector<double> &close = {});

    // The values of a series of the last run, or an empty list when it does not exist.
    std::vector<double> Values(const QString &name);

    CapturedMessages messages;
    TGS engine;
};
