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
};

class CompileFailureTest : public testing::TestWithParam<FailCase> {};

TEST_P(CompileFailureTest, KeepsThePreviousProgram)
{
    FormulaEngine f({1, 2, 3});
    ASSERT_TRUE(f.engine.CompileText(QStringLiteral("X:C+1")));
    EXPECT_FALSE(f.engine.CompileText(QString::fromUtf8(GetParam().source)));
    EXPECT_EQ(f.engine.LastError(), QString::fromUtf8(GetParam().error));
    EXPECT_EQ(f.messages.shown, GetParam().shown ? QStringList{QString::fromUtf8(GetParam().error)} : QStringList{});
    EXPECT_EQ(f.engine.CompiledLines(), QStringList{QStringLiteral("X:C+1")});
    EXPECT_EQ(f.engine.Outputs(), QStringList{QStringLiteral("syline=x::colorwhite,")});
}

INSTANTIATE_TEST_SUITE_P(Errors, CompileFailureTest, testing::Values(
    FailCase{"", "程序长度不能为空!", true},
    FailCase{"A:=1;\nX:MA(C,5", "第 2 行:括号不配匹", false},
    FailCase{"X:(A>B)and(C>D)", "第1行 函数:AND 尚不支持!", true},
    FailCase{"X:FOO(C)+1", "第1行 函数:FOO 尚不支持!", true},
    FailCase{"X:A+B+", "第 1 行:运算符不配匹!", false},
    FailCase{"X:)C(", "第 1 行:括号不配匹", false}));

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
