// The program's start as the user meets it: the main window, the data module and the login
// dialog before the event loop; a cancelled login leaves the relogin action, a successful one
// shows the user in the caption.

#include "Installation.h"
#include "RunningSandbox.h"
#include "SandboxClient.h"
#include "SandboxSeed.h"
#include "SysInfoFixtures.h"
#include "TempInstallation.h"
#include "UAcceptTick.h"
#include "UDM.h"
#include "ULogin.h"
#include "UMain.h"
#include "UMiddle.h"
#include "USession.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ProgramStart : public testing::Test {
protected:
    void SetUp() override
    {
        PointSysInfoAt(sandbox, 0);
        TSysInfoRecord record = SysInfo;
        fixtures::setText(record.windowTitle, QStringLiteral("演示终端"));
        installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(record));
        window = std::make_unique<TfrmMain>(installation.binDir());
        ASSERT_TRUE(window->ready());
        window->ConnectDataModule(dm);
        RegisterLoginForm(dm, installation.binDir());
        window->show();
    }
    void TearDown() override
    {
        dm.logout();
        window.reset();
        SetLoginHooks({});
        SysInfo = TSysInfoRecord{};
    }

    // Runs the login dialog as the program does, with `act` done on it once it is open.
    void runLogin(const std::function<void(TfrmLogin &)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *login = qobject_cast<TfrmLogin *>(QApplication::activeModalWidget());
            ASSERT_NE(login, nullptr);
            act(*login);
        });
        TMiddle::instance().ShowForm(FormName::Login);
    }

    TempInstallation installation;
    RunningSandbox sandbox;
    TDM dm;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(ProgramStart, ACancelledLoginLeavesTheMainWindowWithItsReloginAction)
{
    runLogin([](TfrmLogin &login) { login.btnCancel->click(); });
    EXPECT_EQ(SessionAlive, 0);
    EXPECT_EQ(window->Feed(), nullptr);
    EXPECT_TRUE(window->actRelogin->isVisible());
    EXPECT_TRUE(window->actRelogin->isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("演示终端"));
}

TEST_F(ProgramStart, ALoginShowsTheUserInTheCaptionAndHidesRelogin)
{
    runLogin([](TfrmLogin &login) {
        login.cbbType->setCurrentIndex(1);
        login.edtCustID->setText(demo::kRealUser);
        login.edtpassword->setText(demo::kPassword);
        login.btnLogin->click();
    });
    EXPECT_EQ(SessionAlive, 1);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("演示终端:ZR1001(王大明)"));
    EXPECT_FALSE(window->actRelogin->isVisible());
    EXPECT_DOUBLE_EQ(dm.AccountBalance, 50000);
    EXPECT_EQ(dm.CDSUersInfo.RecordCount(), 1);
    ASSERT_NE(window->Feed(), nullptr) << "the feed starts once the login window has closed";
    EXPECT_EQ(window->Feed()->Store().TickListCount(), 5) << "a tick list per product";
}

}  // namespace
