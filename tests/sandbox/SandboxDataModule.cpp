#include "tests/sandbox/SandboxDataModule.h"
#include "shell/ULanguage.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/TestPaths.h"

void SandboxDataModule::SetUp()
{
    Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
    ASSERT_TRUE(Language->loaded());
    PointSysInfoAt(sandbox, 0);
}

void SandboxDataModule::TearDown()
{
    dm.reset();
    delete Language;
    Language = nullptr;
}
