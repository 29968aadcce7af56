// Execution over the series store: outputs, constants, temporaries, operators, rights.

#include "tests/formula/FormulaFixtures.h"

#include <gtest/gtest.h>

namespace {

// With no bars loaded, Execute returns -1, and the output list is empty even though the text
// compiled.
TEST(Execute, WithoutBarsReturnsMinusOneAndKeepsTheOutputs)
{
    FormulaEngine f;
    EXPECT_TRUE(f.engine.CompileText(QStringLiteral("CLOSE,COLORRED")));
    EXPECT_EQ(f.engine.Execute(), -1);
    EXPECT_TRUE(f.engine.Outputs().isEmpty());
}

// An unnamed plain value with a colour becomes an output, named by its lower-cased text; an
// unnamed call is given the temporary @TT_ plus its statement index, here 2, which is computed
// over all six bars but not listed as an output.
TEST(Execute, UnnamedValuesAreOutputsAndUnnamedCallsGetTemporaries)
{
    FormulaEngine f({1, 2, 3, 4, 5, 6});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("CLOSE,COLORRED;\n80,COLORGRAY;\nMA(CLOSE,5),COLORRED;")));
    EXPECT_EQ(f.engine.Outputs(), (QStringList{"syline=close::colorred", "syline=80::colorgray"}));
    EXPECT_EQ(f.engine.CompiledLines().at(2), QStringLiteral("@TT_2:=MA(CLOSE,5),COLORRED"));
    EXPECT_EQ(f.Values(QStringLiteral("@tt_2")).size(), 6u);
    // Execute returns the number of lines it ran, 3, and a second run leaves the outputs at two,
    // so they are not appended again.
    EXPECT_EQ(f.engine.Execute(), 3);
    EXPECT_EQ(f.engine.Outputs().size(), 2);
}

// Outputs without a colour take the cycle white, yellow, magenta, green, gray, blue, then white
// again; F's LINEDOT follows the comma while F still takes gray, so a style does not use up a
// cycle step.
TEST(Execute, OutputsWithoutColourTakeTheCycle)
{
    FormulaEngine f({1, 2});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("A:C;B:C;D:C;E:C;F:C,LINEDOT;G:C;H:C;")));
    const QStringList expected = {
        "syline=a::colorwhite,", "syline=b::coloryellow,", "syline=d::colormagenta,", "syline=e::colorgreen,",
        "syline=f::colorgray,linedot", "syline=g::colorblue,", "syline=h::colorwhite,",
    };
    EXPECT_EQ(f.engine.Outputs(), expected);
}

// Constants are stored as text: N is "n=3", but X:=N is stored as "x=n", so MA(CLOSE,X) resolves X
// once, finds the text n rather than a number, and stops at the fourth statement.
TEST(Execute, ConstantsAreTextsAndResolveOneLevel)
{
    FormulaEngine f({1, 2, 3, 4, 5});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("N:=3;M:MA(CLOSE,N);X:=N;Y:=MA(CLOSE,X);")));
    EXPECT_EQ(f.engine.Execute(), 3) << "MA(CLOSE,X) fails: x=n is no number";
    EXPECT_EQ(f.engine.Constants(), (QStringList{"n=3", "x=n"}));
    EXPECT_EQ(f.engine.LastError(), QStringLiteral("x未定义!"));
    // MA over fewer bars than its period averages what exists: 1, (1+2)/2 = 1.5, then full windows
    // 2, 3 and 4.
    EXPECT_EQ(f.Values(QStringLiteral("m")), (std::vector<double>{1, 1.5, 2, 3, 4}));
}

struct OperatorCase {
    const char *formula;
    std::vector<double> expected;
};

class OperatorTest : public testing::TestWithParam<OperatorCase> {};

TEST_P(OperatorTest, ComputesEveryBar)
{
    // Close 4, 0, -2 puts a positive value, a zero and a negative value into each operator.
    FormulaEngine f({4, 0, -2});
    ASSERT_TRUE(f.engine.CompileText(QString::fromUtf8(GetParam().formula)));
    EXPECT_EQ(f.Values(QStringLiteral("x")), GetParam().expected) << GetParam().formula;
}

// 3|4 gives 7 and 0.5&1 gives 0, so these operators do not simply test for truth; 8/C gives 0
// where C is 0, and comparisons give 1 or 0.
INSTANTIATE_TEST_SUITE_P(Operators, OperatorTest, testing::Values(
    OperatorCase{"X:=0.5&1", {0, 0, 0}}, OperatorCase{"X:=3|4", {7, 7, 7}},
    OperatorCase{"X:=8/C", {2, 0, -4}}, OperatorCase{"X:=C>=0", {1, 1, 0}},
    OperatorCase{"X:=C=0", {0, 1, 0}}, OperatorCase{"X:=C*2+1", {9, 1, -3}},
    OperatorCase{"X:=0-C", {-4, 0, 2}}, OperatorCase{"X:=(C>0) and (C<5)", {1, 0, 0}}));

// Over several of the blocks a division works in, with the result as the divisor and as the
// dividend: dividing by 0 gives 0 either way.
TEST(Execute, DivisionByZeroGivesZeroWhicheverOperandIsTheResult)
{
    // Close repeats 0, 1, 2 over 600 bars, so zeros fall in each block the division works in.
    std::vector<double> close(600);
    for (std::size_t i = 0; i < close.size(); ++i)
        close[i] = double(i % 3);
    FormulaEngine f(close);
    // D is divided into itself, so the result is the divisor, and N divides itself by C, so the
    // result is the dividend; both give (c+1)/c, for example 1.5 when c is 2, and 0 when c is 0.
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("D:=C;D:=(C+1)/D;N:=C+1;N:=N/C;")));
    std::vector<double> expected;
    for (const double c : close)
        expected.push_back(c == 0 ? 0 : (c + 1) / c);
    EXPECT_EQ(f.Values(QStringLiteral("d")), expected);
    EXPECT_EQ(f.Values(QStringLiteral("n")), expected);
}

TEST(Execute, AFailingOperatorShowsTheLineAndStops)
{
    FormulaEngine f({1, 2});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("A:=1;X:=-CLOSE;Y:=2;")));
    f.engine.StockName = QStringLiteral("GOLD");
    // Compiling already runs the program, so its messages are cleared; what remains comes from
    // Execute and carries the stock name GOLD.
    f.messages.shown.clear();
    // The run stops at the second statement: Execute returns 1, the number of lines run before it,
    // Y is never computed, and the message gives the statement's 1-based line number 2.
    EXPECT_EQ(f.engine.Execute(), 1);
    EXPECT_EQ(f.messages.shown, QStringList{QStringLiteral("GOLD:\r\n第2行发现错误:X:=-CLOSE")});
}

TEST(Execute, DirectivesAndCaretLines)
{
    FormulaEngine f({1});
    // TECHNAME, TECHTITLE and DRAWK set engine properties rather than series: the name is
    // lower-cased, the title kept as written, and TRUE read as 1.
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("TECHNAME:=MA;TECHTITLE:=均线;DRAWK:=TRUE;X:=C^2;")));
    EXPECT_EQ(f.engine.TechName(), QStringLiteral("ma"));
    EXPECT_EQ(f.engine.TechTitle(), QStringLiteral("均线"));
    EXPECT_EQ(f.engine.DrawK(), 1);
    EXPECT_EQ(f.engine.FindSeries(QStringLiteral("x")), nullptr);
}

TEST(SeriesStore, AliasesAndDerivedSeries)
{
    FormulaEngine f;
    const double dates[] = {20120101, 20120102};
    const double times[] = {930, 1415};
    const double close[] = {1, 2};
    f.engine.LoadSeries(QStringLiteral("Date"), dates, 2);
    f.engine.LoadSeries(QStringLiteral("time"), times, 2);
    f.engine.LoadSeries(QStringLiteral("close"), close, 2);
    // Lookup ignores case, since Date and DATE reach one series, and h returns the very same
    // series object as close.
    EXPECT_EQ(f.engine.FindSeries(QStringLiteral("h")), f.engine.FindSeries(QStringLiteral("close")));
    EXPECT_EQ(f.Values(QStringLiteral("week")), (std::vector<double>{1, 2}));
    EXPECT_EQ(f.Values(QStringLiteral("month")), (std::vector<double>{1, 1}));
    // fromopen counts minutes from the first bar's time: 930 to 1415 is 4 h 45 min, which is 285.
    EXPECT_EQ(f.Values(QStringLiteral("fromopen")), (std::vector<double>{0, 285}));
    EXPECT_EQ(f.Values(QStringLiteral("datetoday")), (std::vector<double>{7683, 7684}));
    const double more = 20120103;
    // A second load of DATE appends one value, and the derived day series grows to three values
    // without being reloaded.
    f.engine.LoadSeries(QStringLiteral("DATE"), &more, 1);
    EXPECT_EQ(f.Values(QStringLiteral("day")), (std::vector<double>{1, 2, 3})) << "derived series follow their source";
}

// Close is filled to Tbian::kMaxBars; after that, an append by LoadSeries or PushValue with true
// fails with the overflow message, and the bar count stays at the limit.
TEST(SeriesStore, LoadersRefuseMoreThanTheCapacity)
{
    FormulaEngine f;
    std::vector<double> bars(Tbian::kMaxBars, 1.0);
    ASSERT_TRUE(f.engine.LoadSeries(QStringLiteral("close"), bars.data(), int(bars.size())));
    EXPECT_FALSE(f.engine.LoadSeries(QStringLiteral("close"), bars.data(), 1));
    EXPECT_FALSE(f.engine.PushValue(QStringLiteral("CLOSE"), true, 2));
    EXPECT_EQ(f.engine.LastError(), QStringLiteral("数据长度大于 15000 溢出!"));
    EXPECT_TRUE(f.engine.PushValue(QStringLiteral("close"), false, 2) == false);
    EXPECT_EQ(f.engine.BarCount(), Tbian::kMaxBars);
    // With false, a push overwrites the last value rather than appending: 5 creates open's single
    // value, and 6 replaces it.
    ASSERT_TRUE(f.engine.PushValue(QStringLiteral("open"), false, 5));
    ASSERT_TRUE(f.engine.PushValue(QStringLiteral("open"), false, 6));
    EXPECT_EQ(f.Values(QStringLiteral("open")), std::vector<double>{6});
}

// A TGS built with another engine's pointer reads the owner's inputs, so C*2 at bar 2 is 3*2 = 6;
// ClearData on the pane leaves the owner's three bars, which the pane still sees.
TEST(SeriesStore, PaneEnginesShareTheOwnersInputs)
{
    FormulaEngine owner({1, 2, 3});
    TGS pane(&owner.engine);
    EXPECT_TRUE(pane.SharesInputs());
    ASSERT_TRUE(pane.CompileText(QStringLiteral("X:=C*2")));
    EXPECT_EQ(pane.FindSeries(QStringLiteral("x"))->Values[2], 6);
    pane.ClearData();
    EXPECT_EQ(owner.engine.BarCount(), 3) << "a pane leaves the owner's inputs alone";
    EXPECT_EQ(pane.BarCount(), 3);
}

TEST(Rights, BeforeAdjustmentChangesTheBarsBeforeTheRecordOnly)
{
    FormulaEngine f;
    std::vector<double> dates;
    std::vector<double> prices(20, 10.0);
    for (int i = 0; i < 20; ++i)
        dates.push_back(20200101 + i);
    f.engine.LoadSeries(QStringLiteral("Date"), dates.data(), 20);
    for (const char *name : {"open", "high", "low", "close"})
        f.engine.LoadSeries(QString::fromLatin1(name), prices.data(), 20);
    // Twenty bars all at 10, and one rights record dated 20200111, which falls on bar 10.
    f.engine.RightsTable().push_back(TRightsRecord{1, 20200111, 10, 0, 10, 0});  // bar 10
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=CLOSE")));
    // Kind 2 rewrites only the bars before the record and reruns the compiled program, so x
    // follows the adjusted close; the unadjusted values stay in Q_close, and kind 0 restores them.
    ASSERT_TRUE(f.engine.ApplyRightsAdjustment(2));
    const std::vector<double> close = f.Values(QStringLiteral("close"));
    EXPECT_DOUBLE_EQ(close[9], 4.5);   // (10 - 1) / 2
    EXPECT_DOUBLE_EQ(close[10], 10);
    EXPECT_DOUBLE_EQ(f.Values(QStringLiteral("x"))[0], 4.5);
    EXPECT_EQ(f.Values(QStringLiteral("Q_close")), prices);
    ASSERT_TRUE(f.engine.ApplyRightsAdjustment(0));
    EXPECT_EQ(f.Values(QStringLiteral("close")), prices);
    EXPECT_EQ(f.engine.RightsKind(), 0);
}

TEST(Funclist, RefusesADuplicateWithAMessage)
{
    FormulaEngine f;
    // Registering a name already in the table fails and shows one message; Names then lists the
    // table in lower case, from drawk to trough.
    EXPECT_FALSE(f.engine.RegisterFunction(QStringLiteral("MA"), nullptr));
    EXPECT_EQ(f.messages.shown, QStringList{QStringLiteral("函数表已存在:MA")});
    QStringList names;
    f.engine.Funclist().Names(names);
    EXPECT_EQ(names.first(), QStringLiteral("drawk"));
    EXPECT_EQ(names.last(), QStringLiteral("trough"));
    EXPECT_EQ(names.indexOf(QStringLiteral("indexa")), 3);
}

}  // namespace
