// The compiler: source text in, compiled lines out, compared as text.

#include "formula/FormulaCompiler.h"
#include "formula/FormulaText.h"
#include "tests/formula/FormulaFixtures.h"

#include <gtest/gtest.h>

namespace {

struct CompileCase {
    const char *source;
    QStringList compiled;
};

class CompileTest : public testing::TestWithParam<CompileCase> {};

TEST_P(CompileTest, GivesTheseLines)
{
    FormulaEngine f;  // without bars: no run renames the unnamed lines
    ASSERT_TRUE(f.engine.CompileText(QString::fromUtf8(GetParam().source))) << f.engine.LastError().toStdString();
    EXPECT_EQ(f.engine.CompiledLines(), GetParam().compiled);
}

INSTANTIATE_TEST_SUITE_P(Statements, CompileTest, testing::Values(
    // A single call with plain arguments needs no temporary.
    CompileCase{"MA(CLOSE,5),COLORRED", {"MA(CLOSE,5),COLORRED"}},
    CompileCase{"close , colorred;", {"CLOSE,COLORRED"}},
    // Precedence: the call first, then "*", then "+".
    CompileCase{"A:=1;B:=2;\r\nN:=3;\r\n\r\n\r\nUPPER:BOLL+2*STD(CLOSE,N);",
                {"A:=1", "B:=2", "N:=3", "@_4_3:=STD(CLOSE,N)", "@_4_4:=2*@_4_3", "UPPER:BOLL+@_4_4"}},
    // An "=" before the first "(" is a head; inside a call it is not.
    CompileCase{"X=MA(C,5)+1", {"@_0_0:=MA(C,5)", "X=@_0_0+1"}},
    CompileCase{"IF(A=B,1,0)", {"L_0_0:=A=B", "IF(L_0_0,1,0)"}},
    CompileCase{"X=A>B", {"X=A>B"}},
    // "|" binds tighter than "&"; "^" after "+".
    CompileCase{"A&B|C", {"@_0_0:=B|C", "A&@_0_0"}},
    CompileCase{"A+B^C", {"@_0_0:=A+B", "@_0_0^C"}},
    CompileCase{"X:=-CLOSE", {"X:=-CLOSE"}},
    CompileCase{"X:=0-CLOSE", {"X:=0-CLOSE"}},
    CompileCase{"X:=A*-B+C", {"@_0_0:=A*-B", "X:=@_0_0+C"}},
    // "and"/"or" in their spaced forms.
    CompileCase{"X:=(A>B) and (C>D)", {"@_0_0:=A>B", "@_0_1:=C>D", "X:=@_0_0&@_0_1"}},
    CompileCase{"X:=(A>B)or(C>D)", {"@_0_0:=A>B", "@_0_1:=C>D", "X:=@_0_0|@_0_1"}},
    // The same argument text shares one temporary across statements.
    CompileCase{"X:MA(C+O,5);Y:MA(C+O,10)", {"@_0_0:=C+O", "X:MA(@_0_0,5)", "Y:MA(@_0_0,10)"}},
    // A headless statement names the temporaries of its leading call L_.
    CompileCase{"MA(C+O,5)", {"L_0_0:=C+O", "MA(L_0_0,5)"}},
    CompileCase{"MA(MA(C,5),3)", {"L_0_0:=MA(C,5)", "MA(L_0_0,3)"}},
    // Comments and blank lines produce nothing; an empty statement ends the line.
    CompileCase{"* usage\n# note\n  \nA:=1;;B:=2", {"A:=1"}},
    // Quoted text keeps its case and blanks.
    CompileCase{"DRAWTEXT(C>O,L,'阳 线 Up')", {"L_0_0:=C>O", "DRAWTEXT(L_0_0,L,'阳 线 Up')"}}));

struct FailCase {
    const char *source;
    const char *error;
    bool shown;
    int line;    // where the error is marked, from 1
    int column;  // in characters of the source line, from 1
};

class CompileFailureTest : public testing::TestWithParam<FailCase> {};

TEST_P(CompileFailureTest, KeepsThePreviousProgramAndMarksTheError)
{
    FormulaEngine f({1, 2, 3});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:C+1")));
    EXPECT_TRUE(f.engine.CompileErrors().empty());
    EXPECT_FALSE(f.engine.CompileText(QString::fromUtf8(GetParam().source)));
    const QString error = QString::fromUtf8(GetParam().error);
    EXPECT_EQ(f.engine.LastError(), error);
    EXPECT_EQ(f.messages.shown, GetParam().shown ? QStringList{error} : QStringList{});
    ASSERT_EQ(f.engine.CompileErrors().size(), 1u);
    const FormulaError &marked = f.engine.CompileErrors().front();
    EXPECT_EQ(marked.message, error);
    EXPECT_EQ(marked.line, GetParam().line);
    EXPECT_EQ(marked.column, GetParam().column);
    EXPECT_EQ(f.engine.CompiledLines(), QStringList{QStringLiteral("X:C+1")});
    EXPECT_EQ(f.engine.Outputs(), QStringList{QStringLiteral("syline=x::colorwhite,")});
}

INSTANTIATE_TEST_SUITE_P(Errors, CompileFailureTest, testing::Values(
    FailCase{"", "程序长度不能为空!", true, 1, 1},
    // Brackets: the "(" left open, or a ")" with none open before it.
    FailCase{"A:=1;\nX:MA(C,5", "第 2 行:括号不配匹", false, 2, 5},
    FailCase{"X:)C(", "第 1 行:括号不配匹", false, 1, 3},
    FailCase{"A:=1; B:=(C+1", "第 1 行:括号不配匹", false, 1, 10},
    // Unknown functions: at the name, counted in the text as written (blanks, lower case, "and").
    FailCase{"X:(A>B)and(C>D)", "第1行 函数:AND 尚不支持!", true, 1, 8},
    FailCase{"X:FOO(C)+1", "第1行 函数:FOO 尚不支持!", true, 1, 3},
    FailCase{"N:=3;\n  x : ma( c , n ) + foo ( c );", "第2行 函数:FOO 尚不支持!", true, 2, 21},
    FailCase{"X:=(C>O) and FOO(C)", "第1行 函数:FOO 尚不支持!", true, 1, 14},
    // An operator without its right operand, in a statement, an argument, after quoted text.
    FailCase{"X:A+B+", "第 1 行:运算符不配匹!", false, 1, 6},
    FailCase{"X:MA(C+O-,5)", "第 1 行:运算符不配匹!", false, 1, 9},
    FailCase{"DRAWTEXT(C>O,L,'a b');X:A+B*", "第 1 行:运算符不配匹!", false, 1, 28},
    FailCase{"X:=1;\n\n* note\nY:='中文'+C+,COLORRED", "第 4 行:运算符不配匹!", false, 4, 10}));

struct RunFailCase {
    const char *source;
    const char *message;
    int line;
    int column;
};

class RunFailureTest : public testing::TestWithParam<RunFailCase> {};

// The statement whose compiled line stopped the run is marked, with the engine's message.
TEST_P(RunFailureTest, MarksTheStatementThatStoppedTheRun)
{
    FormulaEngine f({1, 2, 3});
    ASSERT_TRUE(f.engine.CompileText(QString::fromUtf8(GetParam().source)));
    ASSERT_TRUE(f.engine.RunError().has_value());
    EXPECT_EQ(*f.engine.RunError(), (FormulaError{GetParam().line, GetParam().column, QString::fromUtf8(GetParam().message)}));
    f.engine.Execute();
    EXPECT_EQ(f.engine.RunError()->line, GetParam().line) << "every run marks it again";
}

INSTANTIATE_TEST_SUITE_P(Errors, RunFailureTest, testing::Values(
    RunFailCase{"N:=2;\nX:=C+Y;", ":\r\n第2行发现错误:X:=C+Y", 2, 1},
    RunFailCase{"A:=1;  X:MA(C,Q);", "q未定义!", 1, 8},
    RunFailCase{"X:MA(C,5)+Z;", ":\r\n第2行发现错误:X:@_0_0+Z", 1, 1},
    RunFailCase{"A:=1;\n B:=FOO(C);", "第2行 函数:FOO 尚不支持!", 2, 2}));

TEST(RunFailure, ARunToTheEndMarksNothing)
{
    FormulaEngine f({1, 2, 3});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:=C+Y;")));
    ASSERT_TRUE(f.engine.RunError().has_value());
    f.engine.LoadSeries(QStringLiteral("y"), std::vector<double>{1, 1, 1}.data(), 3);
    f.engine.Execute();
    EXPECT_FALSE(f.engine.RunError().has_value());
}

// A statement that is one call compiles whatever its name; the editor learns before any run that
// the run would stop there, at the same statement and with the same message.
TEST(UnrunnableCalls, AreFoundBeforeARunWhereTheRunWouldStop)
{
    struct Case {
        const char *source;
        std::optional<FormulaError> found;
    };
    const Case cases[] = {
        {"A:NOSUCHFUNCTION(CLOSE);", FormulaError{1, 1, QStringLiteral("第1行 函数:NOSUCHFUNCTION 尚不支持!")}},
        {"A:=1;\n B:=MAA(C,5);", FormulaError{2, 2, QStringLiteral("第2行 函数:MAA 尚不支持!")}},
        {"X:CLOSE(3);", FormulaError{1, 1, QStringLiteral("第1行 函数:CLOSE 尚不支持!")}},
        {"X:MA(C,5);Y:HHV(X,3)+REF(C,1);", std::nullopt},
        {"X:WINNER(C);", std::nullopt},  // in the table: its run says it is not supported
    };
    for (const Case &c : cases) {
        FormulaEngine f;
        ASSERT_TRUE(f.engine.CompileText(QString::fromUtf8(c.source))) << c.source;
        EXPECT_EQ(f.engine.FirstUnrunnableCall(), c.found) << c.source;
        if (!c.found)
            continue;
        FormulaEngine run({1, 2, 3});
        run.engine.CompileText(QString::fromUtf8(c.source));
        EXPECT_EQ(run.engine.RunError(), c.found) << c.source;
    }
}

TEST(CompileText, KeepsTheSourceLinesBrokenAtCrLfOrLf)
{
    FormulaEngine f;
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("A:=1;\r\nB:=2;\nC:=3;\r")));
    EXPECT_EQ(f.engine.SourceLines(), (QStringList{"A:=1;", "B:=2;", "C:=3;\r"})) << "a CR without LF stays";
}

TEST(CompileLimits, OnlyTheFirstHundredStatementsOfALineCompile)
{
    QStringList statements;
    for (int i = 0; i < 101; ++i)
        statements << QStringLiteral("A%1:=%1").arg(i);
    FormulaEngine f({1});
    ASSERT_TRUE(f.engine.CompileText(statements.join(u';')));
    EXPECT_EQ(f.engine.CompiledLines().size(), 100);
    EXPECT_EQ(f.engine.CompiledLines().last(), QStringLiteral("A99:=99"));
}

TEST(FormulaText, FieldOfProtectsTheFirstQuotedPart)
{
    using formulatext::FieldOf;
    EXPECT_EQ(FieldOf(QStringLiteral("a,'x,y',b"), QStringLiteral(","), 2), QStringLiteral("'x,y'"));
    EXPECT_EQ(FieldOf(QStringLiteral("a,b"), QStringLiteral(","), 2), QStringLiteral("b"));
    EXPECT_EQ(FieldOf(QStringLiteral("a,b"), QStringLiteral(","), 3), QString());
    EXPECT_EQ(formulatext::CountOperators(QStringLiteral("MA(C,-1)<=A+'+'")), 2);
}

}  // namespace
