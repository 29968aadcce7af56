/*
 * Checks which command lines let the terminal start. A switch must be a whole parameter, "REDUZ"
 * or "DEBUG" in any letter case, led by exactly one "-", "/" or "\\". Any parameter after the
 * program name may carry it. The first argument is the program name and never counts, in both the
 * string-list and the argc/argv forms.
 */
#include "shell/StartSwitch.h"

#include <gtest/gtest.h>

namespace {

struct SwitchCase {
    QStringList parameters;  // after the program name
    bool starts;
};

class StartSwitchTest : public testing::TestWithParam<SwitchCase> {};

TEST_P(StartSwitchTest, DecidesWhetherTheTerminalRuns)
{
    const SwitchCase &testCase = GetParam();
    // The program path goes first because the check skips the first argument.
    QStringList arguments{QStringLiteral("/opt/zor/bin/zor")};
    arguments << testCase.parameters;
    EXPECT_EQ(HasStartSwitch(arguments), testCase.starts) << arguments.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, StartSwitchTest,
    testing::Values(SwitchCase{{}, false},
                    SwitchCase{{"REDUZ"}, false},
                    SwitchCase{{"DEBUG"}, false},
                    SwitchCase{{"-REDUZX"}, false},
                    SwitchCase{{"-REDU"}, false},
                    SwitchCase{{"--REDUZ"}, false},
                    SwitchCase{{"+REDUZ"}, false},
                    SwitchCase{{"-"}, false},
                    SwitchCase{{""}, false},
                    SwitchCase{{"-REDUZ"}, true},
                    SwitchCase{{"/reduz"}, true},
                    SwitchCase{{"\\ReDuZ"}, true},
                    SwitchCase{{"-debug"}, true},
                    SwitchCase{{"/Debug"}, true},
                    SwitchCase{{"\\DEBUG"}, true},
                    SwitchCase{{"other", "-REDUZ"}, true},
                    SwitchCase{{"-x", "REDUZ", "/nothing"}, false}));

TEST(StartSwitch, ProgramNameIsNotAParameter)
{
    const char *const argv[] = {"-REDUZ"};
    // With an argc of 1 the only entry is the program name, so even "-REDUZ" there is ignored.
    EXPECT_FALSE(HasStartSwitch(1, argv));
    const char *const withSwitch[] = {"zor", "-REDUZ"};
    EXPECT_TRUE(HasStartSwitch(2, withSwitch));
}

}  // namespace
