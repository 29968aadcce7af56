/*
 * Builds a TGS engine that reports into the captured messages, loads "close" only when values are
 * given, and copies back the first Count values of a named series.
 */
#include "tests/formula/FormulaFixtures.h"

FormulaEngine::FormulaEngine(const std::vector<double> &close)
{
    engine.SetMessages(&messages);
    if (!close.empty())
        engine.LoadSeries(QStringLiteral("close"), close.data(), int(close.size()));
}

std::vector<double> FormulaEngine::Values(const QString &name)
{
    const Tbian *series = engine.FindSeries(name);
    if (!series)
        return {};
    return std::vector<double>(series->Values.begin(), series->Values.begin() + series->Count);
}
