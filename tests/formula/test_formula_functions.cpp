// The built-in functions, value by value, with their first bars and failure texts.

#include "formula/BuiltinFunctions.h"
#include "formula/FunctionGuide.h"
#include "tests/formula/FormulaFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

// One formula over the given close; its series x is compared with expected bar by bar, within
// 1e-9.
struct FunctionCase {
    const char *formula;  // computes X
    std::vector<double> close;
    std::vector<double> expected;
};

// Lets gtest name a failing case by its formula instead of by the bytes of its vectors.
void PrintTo(const FunctionCase &c, std::ostream *os)
{
    *os << c.formula;
}

class FunctionTest : public testing::TestWithParam<FunctionCase> {};

TEST_P(FunctionTest, ComputesTheseValues)
{
    FormulaEngine f(GetParam().close);
    ASSERT_TRUE(f.engine.CompileText(QString::fromUtf8(GetParam().formula)));
    // Execute returns the number of compiled lines only when every line ran, so a stopped run
    // fails here and shows its error.
    ASSERT_EQ(f.engine.Execute(), f.engine.CompiledLines().size()) << f.engine.LastError().toStdString();
    const std::vector<double> actual = f.Values(QStringLiteral("x"));
    ASSERT_EQ(actual.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], GetParam().expected[i], 1e-9) << "bar " << i;
}

const std::vector<double> kRising = {1, 2, 3, 4};

// REF beyond the first bar repeats the first close, and REF(C,0-1) reads the next bar, leaving 0
// at the last; SUM(C,0) is the running total 1, 3, 6, 10; EMA's last bar is (2*4 + 2*8/3)/4;
// SMA(C,3,1) starts at 1/3, and each bar is (C + 2*previous)/3; DMA(C,0.5) moves halfway to the
// close: 1.5, 2.25, 3.125. Periods beyond the 32-bit int range must still give defined values.
INSTANTIATE_TEST_SUITE_P(Windows, FunctionTest, testing::Values(
    FunctionCase{"X:=MA(C,3)", kRising, {1, 1.5, 2, 3}},
    FunctionCase{"X:=SUM(C,2)", kRising, {1, 3, 5, 7}},
    FunctionCase{"X:=SUM(C,0)", kRising, {1, 3, 6, 10}},
    FunctionCase{"X:=EMA(C,3)", kRising, {1, 2, 8.0 / 3, (8 + 2 * 8.0 / 3) / 4}},
    FunctionCase{"X:=EXPMA(C,1)", kRising, {1, 2, 3, 4}},
    FunctionCase{"X:=SMA(C,3,1)", kRising, {1.0 / 3, (2 + 2.0 / 3) / 3, (3 + 2 * ((2 + 2.0 / 3) / 3)) / 3,
                                           (4 + 2 * ((3 + 2 * ((2 + 2.0 / 3) / 3)) / 3)) / 3}},
    FunctionCase{"X:=WMA(C,2)", kRising, {1, 5.0 / 3, 8.0 / 3, 11.0 / 3}},
    FunctionCase{"X:=XMA(C,3)", kRising, {1.5, 2, 3, 3.5}},
    // A function of its own result series reads a copy of it.
    FunctionCase{"X:=C;X:=MA(X,3)", kRising, {1, 1.5, 2, 3}},
    FunctionCase{"X:=C;X:=XMA(X,3)", kRising, {1.5, 2, 3, 3.5}},
    FunctionCase{"X:=DMA(C,0.5)", kRising, {1, 1.5, 2.25, 3.125}},
    FunctionCase{"X:=REF(C,1)", kRising, {1, 1, 2, 3}},
    FunctionCase{"X:=REF(C,5)", kRising, {1, 1, 1, 1}},
    FunctionCase{"X:=REF(C,0-1)", kRising, {2, 3, 4, 0}},
    FunctionCase{"X:=COUNT(C,3)", {1, 1, 1, 0, 0}, {1, 2, 3, 2, 1}},
    FunctionCase{"X:=HHV(C,2)", {5, 1, 4, 2, 3, 1}, {5, 5, 5, 4, 4, 3}},
    FunctionCase{"X:=HHV(C,0)", {5, 1, 4}, {5, 1, 4}},
    FunctionCase{"X:=LLV(C,2)", {5, 1, 4, 2, 3, 6}, {5, 1, 1, 1, 2, 2}},
    // Values beyond a million come out as they are.
    FunctionCase{"X:=LLV(C,1)", {2e6, 3e6, 4e6}, {2e6, 2e6, 3e6}},
    FunctionCase{"X:=HHV(C,1)", {-2e6, -3e6, -4e6}, {-2e6, -2e6, -3e6}},
    FunctionCase{"X:=HHVBARS(C,0)", {1, 3, 3, 2, 0, 1}, {0, 1, 1, 1, 1, 1}},
    FunctionCase{"X:=LLVBARS(C,2)", {1, 3, 3, 2, 0, 1}, {0, 0, 0, 3, 4, 4}},
    FunctionCase{"X:=FILTER(C,2)", {1, 1, 1, 1, 1}, {1, 0, 0, 1, 0}},
    FunctionCase{"X:=SUMBARS(C,5)", {2, 2, 2, 2}, {0, 1, 2, 2}},
    FunctionCase{"X:=BACKSET(C,5)", {0, 1, 0, 0}, {1, 1, 0, 0}},
    FunctionCase{"X:=FORECAST(C,2)", kRising, {1, 2, 3, 4}},
    FunctionCase{"X:=SLOPE(C,2)", kRising, {1, 3, 3, 5}},
    // Periods and weights that clamp to the ends of the int range stay defined.
    FunctionCase{"X:=EMA(C,3000000000)", kRising, {1, 2, 8.0 / 3, 10.0 / 3}},
    FunctionCase{"X:=HHV(C,3000000000)", {5, 1, 6, 2}, {5, 5, 6, 6}},
    FunctionCase{"X:=SMA(C,-2000000000,2000000000)", kRising, {-5e-10, -2 - 1e-9, -7 - 2e-9, -18 - 4e-9}}));

// With N = 3 the window holds N - 1 = 2 bars: over 3, 5 the sample STD is sqrt(2) and VARP is 1,
// over 5, 4 they are sqrt(0.5) and 0.25, and bars 0 and 1 copy bar 2; STD(C,2) has one-bar windows
// and gives 0.
INSTANTIATE_TEST_SUITE_P(Statistics, FunctionTest, testing::Values(
    // Windows of N - 1 bars; the first computed bar fills the bars before it.
    FunctionCase{"X:=STD(C,3)", {1, 3, 5, 4}, {std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0), std::sqrt(0.5)}},
    FunctionCase{"X:=VARP(C,3)", {1, 3, 5, 4}, {1, 1, 1, 0.25}},
    FunctionCase{"X:=DEVSQ(C,3)", {1, 3, 5, 4}, {2, 2, 2, 0.5}},
    FunctionCase{"X:=AVEDEV(C,3)", {1, 3, 5, 4}, {2, 2, 2, 1}},
    FunctionCase{"X:=STD(C,2)", {1, 3, 5}, {0, 0, 0}},
    FunctionCase{"X:=STD(C,-3000000000)", {1, 3, 5}, {0, 0, 0}}));

struct StatisticCase {
    const char *function;
    double ofTheFullWindow;  // over the close 1, 3, 5 with N = 3: the window 3, 5
};

// Names the parameter by its function in failure output.
void PrintTo(const StatisticCase &c, std::ostream *os)
{
    *os << c.function;
}

class StatisticOfAShortSeries : public testing::TestWithParam<StatisticCase> {};

// X and Y hold twice the close before the statistic, so that the bars it leaves unwritten show.
TEST_P(StatisticOfAShortSeries, WritesNoBarUntilTheSeriesReachesTheWindow)
{
    FormulaEngine f({1, 3, 5});
    const QString function = QString::fromUtf8(GetParam().function);
    // The function name replaces %1 in all three statements; windows of 4 bars exceed the three
    // bars, while a window of 3 fits them exactly.
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=C*2;X:=%1(C,4);Y:=C*2;Y:=%1(C,3);Z:=%1(C,4)").arg(function)));
    ASSERT_EQ(f.engine.Execute(), f.engine.CompiledLines().size()) << f.engine.LastError().toStdString();
    EXPECT_EQ(f.Values(QStringLiteral("x")), (std::vector<double>{2, 6, 10})) << "shorter than the window";
    // For example, the STD of the full window 3, 5 is sqrt(2), written over all three bars of Y.
    const double full = GetParam().ofTheFullWindow;
    EXPECT_EQ(f.Values(QStringLiteral("y")), (std::vector<double>{full, full, full})) << "as long as the window";
    EXPECT_EQ(f.Values(QStringLiteral("z")), (std::vector<double>{0, 0, 0})) << "a new series";
}

INSTANTIATE_TEST_SUITE_P(Statistics, StatisticOfAShortSeries, testing::Values(
    StatisticCase{"STD", std::sqrt(2.0)}, StatisticCase{"STDP", 1}, StatisticCase{"VAR", 2},
    StatisticCase{"VARP", 1}, StatisticCase{"DEVSQ", 2}, StatisticCase{"AVEDEV", 2}),
    [](const testing::TestParamInfo<StatisticCase> &c) { return std::string(c.param.function); });

// SIN takes degrees, since SIN(90) is 1; SQRT and LOG give 0 for invalid input; INTPART truncates
// toward zero and caps 1e30 at the largest 64-bit integer; MOD keeps the dividend's sign and gives
// 0 for a divisor of 0; BETWEEN gives 0 at the bound 1; CROSS is 1 only at bar 2, where 1 rises to
// 3.
INSTANTIATE_TEST_SUITE_P(Elements, FunctionTest, testing::Values(
    FunctionCase{"X:=LN(C)", {100, 1000}, {2, 3}},
    FunctionCase{"X:=SIN(C)", {90, 0}, {1, 0}},
    FunctionCase{"X:=ATAN(C)", {1, 0}, {std::atan(1.0), 0}},
    FunctionCase{"X:=SQRT(C)", {4, -4}, {2, 0}},
    FunctionCase{"X:=LOG(C)", {0, -1}, {0, 0}},
    FunctionCase{"X:=SGN(C)", {0, 2, -3}, {0, 1, -1}},
    FunctionCase{"X:=NOT(C)", {0.5, 0}, {0, 1}},
    FunctionCase{"X:=INTPART(C)", {-2.7, 1e30}, {-2, 9223372036854775807.0}},
    FunctionCase{"X:=FLOOR(C)", {-2.5, 2.5}, {-3, 2}},
    FunctionCase{"X:=MOD(C,3)", {-7, 7, 5}, {-1, 1, 2}},
    FunctionCase{"X:=MOD(C,0)", {7}, {0}},
    FunctionCase{"X:=CROSS(C,2)", {3, 1, 3, 3}, {0, 0, 1, 0}},
    FunctionCase{"X:=BARSLAST(C>2)", {3, 1, 1, 3, 3}, {0, 1, 2, 3, 1}},
    FunctionCase{"X:=BARSSINCE(C>2)", {1, 3, 1, 3}, {0, 0, 1, 1}},
    FunctionCase{"X:=BARSCOUNT(C)", {5, 5, 5}, {1, 2, 3}},
    FunctionCase{"X:=IF(C>2,C,0-C)", {1, 3}, {-1, 3}},
    FunctionCase{"X:=BETWEEN(C,1,3)", {2, 1, 0, 2.5}, {1, 0, 0, 1}}));

// UPNDAY(C,2) is 1 only after two rises in a row, 1 to 2 to 3; BARSLASTCOUNT counts a run of
// nonzero bars and resets to 0: 1, 2, 0, 1.
INSTANTIATE_TEST_SUITE_P(Runs, FunctionTest, testing::Values(
    FunctionCase{"X:=EVERY(C,2)", {0, 1, 1, 1}, {0, 0, 1, 0}},
    FunctionCase{"X:=EXIST(C,2)", {1, 0, 0, 1}, {1, 1, 0, 1}},
    FunctionCase{"X:=LAST(C,3,1)", {1, 1, 1, 0}, {0, 0, 0, 0}},
    FunctionCase{"X:=LAST(C,3,1)", {0, 0, 1, 1, 1}, {0, 0, 0, 1, 0}},
    FunctionCase{"X:=UPNDAY(C,2)", {1, 2, 3, 2, 3}, {0, 0, 1, 0, 0}},
    FunctionCase{"X:=NDAY(C,O,2)", {1, 2, 3}, {0, 0, 0}},
    FunctionCase{"X:=BARSLASTCOUNT(C)", {1, 1, 0, 1}, {1, 2, 0, 1}}));

struct FailureCase {
    const char *formula;
    const char *error;
};

class FunctionFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(FunctionFailureTest, StopsTheRunSilently)
{
    // These failures happen at run time, not at compile: Execute stops before the last line,
    // LastError holds the text, possibly empty, and nothing is shown, unlike the failing operator,
    // which showed its line.
    FormulaEngine f({1, 2, 3});
    ASSERT_TRUE(f.engine.CompileText(QString::fromUtf8(GetParam().formula)));
    EXPECT_LT(f.engine.Execute(), f.engine.CompiledLines().size());
    EXPECT_EQ(f.engine.LastError(), QString::fromUtf8(GetParam().error));
    EXPECT_TRUE(f.messages.shown.isEmpty());
}

// For some failures LastError stays empty, such as an undefined series inside SMA or SQRT; INPUT's
// fourth argument 2.5 is reported as undefined.
INSTANTIATE_TEST_SUITE_P(Texts, FunctionFailureTest, testing::Values(
    FailureCase{"X:=MA(C,K)", "k未定义!"},
    FailureCase{"X:=MA(Q,5)", "q未定义!"},
    FailureCase{"X:=SMA(C,K,1)", "k没有定义!"},
    FailureCase{"X:=SMA(Q,3,1)", ""},
    FailureCase{"X:=EXIST(C,0)", "EXIST(X,N) N不能小于1!"},
    FailureCase{"X:=WINNER(C)", "尚不支持: winner函数 !"},
    FailureCase{"X:=REFDATE(C,1000101)", "没有Date原始数据,不能使用:REFDATE!"},
    FailureCase{"X:=SQRT(Q)", ""},
    FailureCase{"X:=DYNAINFO(3)", ""},
    FailureCase{"X:=HIGH(C)", ""},
    FailureCase{"X:=INPUT(1,100,5,2.5)", "2.5未定义!"}));

TEST(ConstantFunctions, AddConstantTexts)
{
    FormulaEngine f({1, 2, 3});
    // Only slot 3 of the quote values is set, so DYNAINFO(3) reads 1.5.
    TGS::ValueArray quotes{};
    quotes[3] = 1.5f;
    f.engine.QuoteValues = &quotes;
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral(
        "N:=INPUT(1,100,5,10);K:=CONST(C);Q:=DYNAINFO(3);R:=RGB(255,128,0);M:=MA(C,N);")));
    // CONST(C) keeps the last close, 3, to three decimals; RGB(255,128,0) is written as
    // COLOR0080FF, blue first; INPUT records its name, maximum 100 and current value 10, and the
    // second parameter slot stays unnamed.
    EXPECT_EQ(f.engine.Constants(), (QStringList{"n=10", "k=3.000", "q=1.500", "r=COLOR0080FF"}));
    EXPECT_EQ(f.engine.InputParams()[0].Name, QStringLiteral("n"));
    EXPECT_EQ(f.engine.InputParams()[0].Maximum, 100);
    EXPECT_EQ(f.engine.InputParams()[0].Current, 10);
    EXPECT_TRUE(f.engine.InputParams()[1].Name.isEmpty());
    // DYNAINFO(65) compiles, but Execute returns 0, so its run completes no line.
    EXPECT_TRUE(f.engine.CompileText(QStringLiteral("Q:=DYNAINFO(65)")));
    EXPECT_EQ(f.engine.Execute(), 0);
}

TEST(DrawingFunctions, RecordTheirArguments)
{
    FormulaEngine f({1, 2});
    // Each drawing call is recorded as an output named by the function, with its arguments
    // lower-cased and quoted text kept; the conditions get the temporaries l_0_0 and l_0_2.
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("DRAWTEXT(C>O,L,'阳线');STICKLINE(C>1,C,0,COLORRED,0);")));
    EXPECT_EQ(f.engine.Outputs(),
              (QStringList{"drawtext=l_0_0,l,'阳线'", "stickline=l_0_2,c,0,colorred,0"}));
}

// The editor's completion describes every name the engine knows, and only those: a function
// added to the table without a guide entry, or a data name given arguments, is caught here.
TEST(FunctionGuide, DescribesEveryNameOfTheFunctionTableOnceInItsOrder)
{
    const auto table = BuiltinFunctions();
    const auto guide = FunctionGuide();
    // Guide and table are matched by position: the guide name is the table name in upper case, and
    // an empty argument string goes with a null handler.
    ASSERT_EQ(guide.size(), table.size());
    std::set<int> numbers;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QString name = QString::fromLatin1(table[i].name);
        EXPECT_EQ(QString::fromLatin1(guide[i].name), name.toUpper());
        EXPECT_EQ(*guide[i].arguments == '\0', table[i].handler == nullptr) << guide[i].name;
        // Each description number must be unique, and a lookup in either case must return that
        // very entry.
        EXPECT_TRUE(numbers.insert(guide[i].description).second) << guide[i].name << " shares its text";
        EXPECT_EQ(FindFunctionGuide(name), &guide[i]);
    }
    // An unknown name gives null; a signature is the upper-case name with its arguments in
    // parentheses, or just the name for data such as CLOSE.
    EXPECT_EQ(FindFunctionGuide(QStringLiteral("NOSUCHNAME")), nullptr);
    EXPECT_EQ(FunctionSignature(*FindFunctionGuide(QStringLiteral("sma"))), QStringLiteral("SMA(X,N,M)"));
    EXPECT_EQ(FunctionSignature(*FindFunctionGuide(QStringLiteral("Close"))), QStringLiteral("CLOSE"));
}

}  // namespace
