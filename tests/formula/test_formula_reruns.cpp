// Reruns of a compiled program: the names of its lines are looked up once and reused, so what
// changes between runs (series added, replaced or refilled, shared inputs reloaded by their
// owner, the chart's quote values, functions registered later) must still be seen.

#include "formula/FunctionCall.h"
#include "formula/FunctionHandlers.h"
#include "tests/formula/FormulaFixtures.h"

#include <gtest/gtest.h>

namespace {

// A second run looks every name up again after the first run added its results; the runs after
// reuse what it found.
void runTwice(TGS &engine)
{
    engine.Execute();
    engine.Execute();
}

TEST(Reruns, ANameFollowsASeriesAddedUnderItsName)
{
    FormulaEngine f({1, 2, 3});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("N:=2;X:=N+C;")));
    runTwice(f.engine);
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{3, 4, 5}));
    const std::vector<double> n = {10, 20, 30};
    f.engine.LoadSeries(QStringLiteral("N"), n.data(), 3);
    f.engine.Execute();
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{11, 22, 33})) << "the input n comes first";
}

// After a clearing the old series are gone: a name that is no longer loaded fails its line.
TEST(Reruns, NamesFollowInputsReloadedAfterClearing)
{
    FormulaEngine f({1, 2, 3});
    f.engine.LoadSeries(QStringLiteral("n"), std::vector<double>{2, 2, 2}.data(), 3);
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=C*N;")));
    runTwice(f.engine);
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{2, 4, 6}));
    f.engine.ClearData();
    f.engine.LoadSeries(QStringLiteral("close"), std::vector<double>{5, 7}.data(), 2);
    EXPECT_EQ(f.engine.Execute(), 0);
    EXPECT_EQ(f.messages.shown.size(), 1);
}

TEST(Reruns, APaneEngineSeesTheInputsItsOwnerReloads)
{
    FormulaEngine owner({1, 2, 3});
    owner.engine.LoadSeries(QStringLiteral("n"), std::vector<double>{2, 2, 2}.data(), 3);
    TGS pane(&owner.engine);
    ASSERT_TRUE(pane.CompileText(QStringLiteral("X:C*N;Y:C*2;")));
    runTwice(pane);
    owner.engine.ClearData();
    owner.engine.LoadSeries(QStringLiteral("close"), std::vector<double>{4, 5}.data(), 2);
    EXPECT_EQ(pane.Execute(), 0) << "n is gone";
    ASSERT_TRUE(pane.CompileText(QStringLiteral("Y:C*2;")));
    const Tbian *y = pane.FindSeries(QStringLiteral("y"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(std::vector<double>(y->Values.begin(), y->Values.begin() + y->Count), (std::vector<double>{8, 10}));
}

// A formula that names a line after the bars' data ("L:LLV(LOW,3)") gets a series of its own: the
// bars the chart's panes share stay as loaded, and a rerun starts again from them instead of from
// what the previous run wrote.
TEST(Reruns, ALineNamedAfterTheBarsDataNeverWritesTheBars)
{
    FormulaEngine owner({5, 4, 3, 2});
    const std::vector<double> low = {4, 3, 2, 1};
    owner.engine.LoadSeries(QStringLiteral("low"), low.data(), 4);
    TGS pane(&owner.engine);
    struct Case {
        const char *formula;
        const char *read;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"A:L;L:LLV(LOW,1);B:L;", "b", {4, 3, 2, 1}},   // LLV over this bar and the one before
        {"A:L;L:LLV(LOW,1);B:L;", "a", {4, 3, 2, 1}},   // read before the line: the bars' low
        {"L:L-1;", "l", {3, 2, 1, 0}},                   // once per run, not once more per run
        {"C:=C*2;D:C;", "d", {10, 8, 6, 4}},
        {"CLOSE:CLOSE+LOW;", "close", {9, 7, 5, 3}},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(pane.CompileText(QString::fromUtf8(c.formula))) << c.formula;
        for (int run = 0; run < 3; ++run)
            ASSERT_EQ(pane.Execute(), pane.CompiledLines().size()) << c.formula;
        const Tbian *read = pane.FindSeries(QString::fromLatin1(c.read));
        ASSERT_NE(read, nullptr) << c.formula;
        EXPECT_EQ(std::vector<double>(read->Values.begin(), read->Values.begin() + read->Count), c.expected)
            << c.formula << " reading " << c.read;
        EXPECT_EQ(owner.Values(QStringLiteral("low")), low) << c.formula;
        EXPECT_EQ(owner.Values(QStringLiteral("close")), (std::vector<double>{5, 4, 3, 2})) << c.formula;
    }
}

TEST(Reruns, DerivedSeriesFollowNewBars)
{
    FormulaEngine f;
    const std::vector<double> dates = {20200101, 20200102};
    f.engine.LoadSeries(QStringLiteral("date"), dates.data(), 2);
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=DAY;Y:=MONTH*1;")));
    runTwice(f.engine);
    f.engine.PushValue(QStringLiteral("date"), true, 20200203);
    f.engine.Execute();
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(f.Values(QStringLiteral("y")), (std::vector<double>{1, 1, 2}));
}

TEST(Reruns, QuoteValuesAreReadAtEveryRun)
{
    FormulaEngine f({1, 2});
    TGS::ValueArray finance{};
    finance[7] = 100;
    f.engine.FinanceValues = &finance;
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=CAPITAL*C;")));
    runTwice(f.engine);
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{1, 2}));
    finance[7] = 300;
    f.engine.Execute();
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{3, 6}));
}

bool tenTimes(TGS &engine, const QString &result, const QString &function, const QStringList &arguments)
{
    FunctionCall call(engine, result, function, arguments);
    const Tbian *series = call.Series(0);
    if (!series)
        return call.Undefined(0);
    Tbian &output = call.Result(series->Count);
    for (int i = 0; i < series->Count; ++i)
        output.Values[std::size_t(i)] = series->Values[std::size_t(i)] * 10;
    return true;
}

// A handler that calls another with arguments of its own: those are not the running line's.
bool movingPair(TGS &engine, const QString &result, const QString &, const QStringList &arguments)
{
    return functions::Window(engine, result, QStringLiteral("ma"), {arguments.at(0), QStringLiteral("2")});
}

TEST(Reruns, AFunctionRegisteredAfterTheCompileRunsFromTheNextRun)
{
    FormulaEngine f({1, 2});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=TENTIMES(C);")));
    EXPECT_EQ(f.engine.LastRunStop(), 0);
    ASSERT_TRUE(f.engine.RegisterFunction(QStringLiteral("TENTIMES"), tenTimes));
    EXPECT_EQ(f.engine.Execute(), 1);
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{10, 20}));
}

TEST(Reruns, AHandlerCallingAnotherPassesItsOwnArguments)
{
    FormulaEngine f({2, 4, 6});
    ASSERT_TRUE(f.engine.RegisterFunction(QStringLiteral("MOVINGPAIR"), movingPair));
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=MOVINGPAIR(C,3);")));
    EXPECT_EQ(f.engine.LastRunStop(), -1) << f.engine.LastError().toStdString();
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{2, 3, 5})) << "MA(C,2), not MA(C,3)";
}

TEST(Funclist, AFunctionRegisteredByOneEngineIsItsOwn)
{
    FormulaEngine first({1});
    FormulaEngine second({1});
    ASSERT_TRUE(first.engine.RegisterFunction(QStringLiteral("TENTIMES"), tenTimes));
    EXPECT_NE(first.engine.Funclist().Lookup(QStringLiteral("tentimes")), nullptr);
    EXPECT_EQ(second.engine.Funclist().Lookup(QStringLiteral("tentimes")), nullptr);
    EXPECT_EQ(FormulaEngine().engine.Funclist().Lookup(QStringLiteral("tentimes")), nullptr);
    EXPECT_EQ(&second.engine.Funclist(), &FormulaEngine().engine.Funclist()) << "one shared table";
}

}  // namespace
