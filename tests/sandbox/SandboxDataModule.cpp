/*
 * Sets up the global state a data module needs. EnterSandbox loads the language pack and points
 * SysInfo at the sandbox over channel type 0, and LeaveSandbox deletes the pack. The fixture calls
 * them around each test.
 */
#include "tests/sandbox/SandboxDataModule.h"

#include "sandbox/SandboxSeed.h"
#include "serverlink/USession.h"
#include "shell/ULanguage.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/TestPaths.h"

void EnterSandbox(const RunningSandbox &sandbox)
{
    Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
    // ASSERT in a void helper returns only from EnterSandbox, which then skips pointing SysInfo at
    // the sandbox.
    ASSERT_TRUE(Language->loaded());
    PointSysInfoAt(sandbox, 0);
}

void LeaveSandbox()
{
    delete Language;
    Language = nullptr;
}

testing::AssertionResult LogInAsRealUser(TDM &dm)
{
    // The session's user is set before the login call.
    LoginUserID = demo::kRealUser;
    const TDM::LoginOutcome outcome = dm.login(demo::kRealUser, demo::kPassword, false, [](const QString &) {});
    if (!outcome.ok)
        return testing::AssertionFailure() << qPrintable(outcome.message);
    return testing::AssertionSuccess();
}

void SandboxDataModule::SetUp()
{
    EnterSandbox(sandbox);
}

void SandboxDataModule::TearDown()
{
    // The data module is destroyed while the language still exists.
    dm.reset();
    LeaveSandbox();
}
