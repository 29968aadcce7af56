// The demo installation's settings ("Custom.ini", which the update brings) as the programs read
// them: the login window asks a new user to agree to the risk notice, the terminal starts with
// the dark skin, and every other setting stays at what an installation without the file gets.

#include "app/TerminalStart.h"
#include "launcher/UpdateRun.h"
#include "serverlink/UDM.h"
#include "serverlink/ui/ULogin.h"
#include "shell/IniFile.h"
#include "shell/ui/Skin.h"
#include "sysinfo/SysInfo.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"
#include "trading/TradingDesk.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class DemoSettings : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::copy(ProjectSource(QStringLiteral("demo/update/Custom.ini")), customIni()));
        installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(TSysInfoRecord{}));
    }
    void TearDown() override { SetDarkSkin(false); }

    QString customIni() const { return installation.file(QStringLiteral("Custom.ini")); }

    TempInstallation installation;
    TempInstallation withoutSettings;
};

TEST_F(DemoSettings, TheLoginWindowAsksANewUserToAgreeToTheRiskNotice)
{
    TDM dm;
    TfrmLogin login(dm, installation.binDir());
    login.show();
    EXPECT_TRUE(login.ChbFX->isVisible());
    EXPECT_TRUE(login.lblFX->isVisible());
    EXPECT_FALSE(login.ChbFX->isChecked());

    login.edtCustID->setText(QStringLiteral("ZR1001"));
    login.btnLogin->click();
    EXPECT_FALSE(login.LoggingIn()) << "no login before the agreement";
    EXPECT_TRUE(login.lblFX->styleSheet().contains(QStringLiteral("red")));
}

TEST_F(DemoSettings, TheTerminalStartsWithTheDarkSkin)
{
    TerminalStart start(installation.binDir());
    ASSERT_TRUE(start.ready());
    EXPECT_TRUE(DarkSkin());
}

TEST_F(DemoSettings, TheOrderAndUpdateSettingsAreTheDefaults)
{
    const IniFile demo(customIni());
    const IniFile none(withoutSettings.file(QStringLiteral("Custom.ini")));
    const DeskSettings desk = DeskSettings::From(demo);
    const DeskSettings defaultDesk = DeskSettings::From(none);
    EXPECT_EQ(desk.ShowOrderDialog, defaultDesk.ShowOrderDialog);
    EXPECT_EQ(desk.AmountInput, defaultDesk.AmountInput);
    EXPECT_EQ(desk.QuickAmounts, defaultDesk.QuickAmounts);
    EXPECT_EQ(desk.FundPage, defaultDesk.FundPage);

    // The demo's update server serves the built-in account, and its manifests are not signed.
    const UpdateSettings update = UpdateSettings::For(installation.portable(), TSysInfoRecord{}, demo);
    const UpdateSettings defaultUpdate = UpdateSettings::For(installation.portable(), TSysInfoRecord{}, none);
    EXPECT_EQ(update.user, defaultUpdate.user);
    EXPECT_EQ(update.password, defaultUpdate.password);
    EXPECT_TRUE(update.signingKey.isEmpty());
}

}  // namespace
