// The login window with real widgets against the sandbox server: logins over each channel,
// the texts of every refusal, what "zor.ini" keeps, and a window that stays responsive while
// the server does not answer.

#include "sandbox/SandboxSeed.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "serverlink/ui/ULogin.h"
#include "shell/IniFile.h"
#include "shell/Installation.h"
#include "shell/ULanguage.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/support/EventWait.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Members are built in declaration order, so the temporary installation and the running sandbox
// exist before dm and any window. Each test gets its own of each.
class LoginWindow : public testing::Test {
protected:
    void SetUp() override
    {
        // The global Language is recreated per test, so every test starts in Simplified Chinese;
        // TheLanguageBoxSwitchesTheCaptionsAtOnce relies on that for the first caption of
        // btnLogin.
        Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
        // Runs before every test because several tests overwrite SysInfo.httpServer.port, and the
        // next test must not inherit that port.
        PointSysInfoAt(sandbox, 0);
        // Starts at 0 so a test can tell a successful login, which must raise it to 1, from a
        // refusal, which must leave it at 0.
        SessionAlive = 0;
    }
    void TearDown() override
    {
        // The window is destroyed before dm because it was built from *dm. Language is deleted
        // only after both and then cleared, so no later code reaches the freed pack.
        window.reset();
        dm.reset();
        delete Language;
        Language = nullptr;
    }

    TfrmLogin &open()
    {
        // Replaces any earlier window. The slot keeps each account sent by loggedIn, so a test can
        // take the last one after a login.
        window = std::make_unique<TfrmLogin>(*dm, installation.binDir());
        QObject::connect(window.get(), &TfrmLogin::loggedIn, [this](const QByteArray &account) { accounts.append(account); });
        window->show();
        return *window;
    }

    // Fills the window and presses the login button; true once the login thread has finished.
    bool logIn(const QString &user, const QString &password, int accountType, int channel = 0)
    {
        // Reuses the open window, so consecutive logins in one test share its state; a window is
        // opened only when none exists.
        TfrmLogin &login = window ? *window : open();
        login.cbbType->setCurrentIndex(accountType);
        login.cbbChannel->setCurrentIndex(channel);
        login.edtCustID->setText(user);
        login.edtpassword->setText(password);
        QTest::mouseClick(login.btnLogin, Qt::LeftButton);
        // The login runs on its own thread, so the outcome is read only after LoggingIn turns
        // false; a false return means it never finished while WaitUntil waited.
        return WaitUntil([&] { return !login.LoggingIn(); });
    }

    TempInstallation installation;
    RunningSandbox sandbox;
    std::unique_ptr<TDM> dm = std::make_unique<TDM>();
    std::unique_ptr<TfrmLogin> window;
    QList<QByteArray> accounts;
};

// Covers every transport with one practice login (type 0) and one real login (type 1). A fresh
// window is opened for each, and logout ends the session before the next.
TEST_F(LoginWindow, PracticeAndRealLoginsSucceedOverEachChannel)
{
    for (const Transport &transport : kTransports) {
        for (const auto &[user, accountType] : {std::pair{demo::kPracticeUser, 0}, std::pair{demo::kRealUser, 1}}) {
            window.reset();
            // For example, "  " plus the lower-cased user plus " " must still log in as user,
            // which shows the id is trimmed and upper-cased before it is sent.
            ASSERT_TRUE(logIn(QStringLiteral("  ") + user.toLower() + QStringLiteral(" "), demo::kPassword, accountType,
                              transport.channelType));
            EXPECT_EQ(window->result(), QDialog::Accepted) << transport.name << " " << qPrintable(window->lblmsg->text());
            EXPECT_EQ(SessionAlive, 1);
            EXPECT_EQ(LoginUserID, user) << "trimmed and upper-cased";
            ASSERT_FALSE(accounts.isEmpty());
            ClientDataSet account;
            // The account bytes from loggedIn are loaded into a ClientDataSet, and its userid
            // field must name the same user.
            account.SetData(accounts.takeLast());
            EXPECT_EQ(account.FieldByName("userid").AsString(), user);
            dm->logout();
        }
    }
}

TEST_F(LoginWindow, EveryRefusalShowsItsText)
{
    struct Case {
        QString user;
        QString password;
        int accountType;
        QString text;
    };
    // A wrong password shows text 2021 followed by the server's own words. A missing user id or
    // password gets its own text. A user whose account type does not match gets 2023 in both
    // directions.
    const Case cases[] = {
        {demo::kRealUser, QStringLiteral("wrong"), 1, LanguageText(2021) + QStringLiteral("用户名或密码错误")},
        {QString(), demo::kPassword, 1, LanguageText(2016)},
        {demo::kRealUser, QString(), 1, LanguageText(2017)},
        {demo::kPracticeUser, demo::kPassword, 1, LanguageText(2023)},
        {demo::kRealUser, demo::kPassword, 0, LanguageText(2023)},
    };
    // One window serves every case, which checks that a refusal leaves it open, keeps the login
    // button usable and starts no session.
    TfrmLogin &login = open();
    for (const Case &expected : cases) {
        ASSERT_TRUE(logIn(expected.user, expected.password, expected.accountType));
        EXPECT_EQ(login.lblmsg->text(), expected.text) << qPrintable(expected.user);
        EXPECT_TRUE(login.isVisible());
        EXPECT_TRUE(login.btnLogin->isEnabled());
        EXPECT_EQ(SessionAlive, 0);
    }
    // With the HTTP port set to 1, the message must be text 2022 followed by 2041 filled with the
    // host and port that were tried.
    SysInfo.httpServer.port = 1;
    ASSERT_TRUE(logIn(demo::kRealUser, demo::kPassword, 1));
    EXPECT_TRUE(login.lblmsg->text().startsWith(LanguageText(2022))) << qPrintable(login.lblmsg->text());
    EXPECT_EQ(login.lblmsg->text(),
              LanguageText(2022) + LanguageText(2041).arg(QStringLiteral("127.0.0.1:1"))) << "in plain words";
}

TEST_F(LoginWindow, TheAgreementIsAskedForInWordsWhenTheInstallationWantsIt)
{
    // NeedAgreeFX=1 in the [nomal] section of Custom.ini makes the agreement box ChbFX appear.
    installation.write(QStringLiteral("Custom.ini"), "[nomal]\nNeedAgreeFX=1\n");
    TfrmLogin &login = open();
    EXPECT_TRUE(login.ChbFX->isVisible());
    for (const int language : {int(TLanguage::English), int(TLanguage::SimplifiedChinese)}) {
        login.cbbLG->setCurrentIndex(language);
        // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to
        // make the window switch language.
        emit login.cbbLG->activated(language);
        ASSERT_TRUE(logIn(demo::kRealUser, demo::kPassword, 1));
        // Without the tick the login stops before any request: the dialog is not accepted, lblFX
        // turns red and text 3200 must fit its label and name lblFX's text.
        EXPECT_EQ(login.result(), 0) << "nothing was sent";
        EXPECT_TRUE(login.lblFX->styleSheet().contains(QStringLiteral("red")));
        EXPECT_TRUE(login.lblmsg->isVisible());
        EXPECT_EQ(login.lblmsg->text(), LanguageText(3200));
        EXPECT_LE(login.lblmsg->heightForWidth(login.lblmsg->width()), login.lblmsg->height()) << "read whole";
        EXPECT_TRUE(LanguageText(3200).contains(login.lblFX->text())) << "names the box to tick";
    }

    // Ticking the box must at once clear the red mark and the message, and the same login is then
    // accepted.
    login.ChbFX->setChecked(true);
    EXPECT_FALSE(login.lblFX->styleSheet().contains(QStringLiteral("red"))) << "ticked, it is no longer marked";
    EXPECT_TRUE(login.lblmsg->text().isEmpty());
    ASSERT_TRUE(logIn(demo::kRealUser, demo::kPassword, 1));
    EXPECT_EQ(login.result(), QDialog::Accepted);
}

TEST_F(LoginWindow, ZorIniKeepsTheAccountOnlyWhenAskedTo)
{
    // The first login goes over channel 2 with bxSave unticked. zor.ini then keeps the channel
    // index but neither save nor the user id.
    ASSERT_TRUE(logIn(demo::kRealUser, demo::kPassword, 1, 2));
    const IniFile remembered(installation.file(QStringLiteral("zor.ini")));
    EXPECT_FALSE(remembered.ReadBool("user", "save", true)) << "a fresh installation does not remember";
    EXPECT_EQ(remembered.ReadInteger("user", "index", -1), 2);
    EXPECT_EQ(remembered.ReadString("user", "userID"), QString());
    dm->logout();

    window.reset();
    // A new window reads zor.ini back: the channel index 2 is restored and the user field stays
    // empty.
    TfrmLogin &login = open();
    EXPECT_TRUE(login.edtCustID->text().isEmpty());
    EXPECT_EQ(login.cbbChannel->currentIndex(), 2);
    login.bxSave->setChecked(true);
    // With bxSave ticked, a practice login over channel 1 must store save, usertype 0, the user
    // id, LG and index 1.
    ASSERT_TRUE(logIn(demo::kPracticeUser, demo::kPassword, 0, 1));
    EXPECT_TRUE(remembered.ReadBool("user", "save", false));
    EXPECT_EQ(remembered.ReadInteger("user", "usertype", -1), 0);
    EXPECT_EQ(remembered.ReadString("user", "userID"), demo::kPracticeUser);
    EXPECT_EQ(remembered.ReadInteger("user", "LG", -1), 0);
    EXPECT_EQ(remembered.ReadInteger("user", "index", -1), 1);
    dm->logout();

    window.reset();
    // The third window must restore the remembered user, its account type and the ticked box.
    TfrmLogin &again = open();
    EXPECT_EQ(again.edtCustID->text(), demo::kPracticeUser);
    EXPECT_EQ(again.cbbType->currentIndex(), 0);
    EXPECT_TRUE(again.bxSave->isChecked());
}

TEST_F(LoginWindow, TheWindowStaysResponsiveWhileTheServerDoesNotAnswer)
{
    // The server never replies, so only the channel timeout ends the login.
    LoopbackServer silent([](const QByteArray &) -> std::optional<LoopbackServer::Reply> { return std::nullopt; });
    SysInfo.httpServer.port = silent.port();
    // The 1500 ms timeout lets the login thread fail on its own well inside the test's waits.
    dm->Link().IndyHttpCh.setTimeout(1500ms);
    TfrmLogin &login = open();
    login.cbbType->setCurrentIndex(1);
    login.cbbChannel->setCurrentIndex(0);
    login.edtCustID->setText(demo::kRealUser);
    login.edtpassword->setText(demo::kPassword);
    QTest::mouseClick(login.btnLogin, Qt::LeftButton);

    bool timerRan = false;
    // A 50 ms timer must fire within 1000 ms while the login is pending, so the GUI thread is not
    // blocked by the request.
    QTimer::singleShot(50, [&] { timerRan = true; });
    EXPECT_TRUE(WaitUntil([&] { return timerRan; }, 1000)) << "the GUI thread keeps running its events";
    EXPECT_TRUE(login.LoggingIn());
    EXPECT_FALSE(login.btnLogin->isEnabled());
    EXPECT_FALSE(login.btnCancel->isEnabled());
    EXPECT_EQ(login.lblmsg->text(), LanguageText(2020));
    // Rejecting the dialog during the login must not close it, and both buttons stay disabled
    // until the thread is done.
    login.reject();
    EXPECT_TRUE(login.isVisible()) << "not closed while the login thread works";

    // Once the timeout hits, the message starts with 2022 and the login button is enabled again.
    ASSERT_TRUE(WaitUntil([&] { return !login.LoggingIn(); }));
    EXPECT_TRUE(login.lblmsg->text().startsWith(LanguageText(2022))) << qPrintable(login.lblmsg->text());
    EXPECT_TRUE(login.btnLogin->isEnabled());
}

TEST_F(LoginWindow, ARegisteredPracticeAccountFillsTheWindow)
{
    TfrmLogin &login = open();
    login.cbbType->setCurrentIndex(1);
    login.RegisteredUserID = QStringLiteral("MN3001");
    login.RegisteredPassword = QStringLiteral("MN3001");
    // The call is queued, so the fields change only once the event loop runs; hence the check
    // waits. A registered account also switches the type from real (1) to practice (0).
    QMetaObject::invokeMethod(&login, &TfrmLogin::OnAccountRegistered, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return login.edtCustID->text() == QStringLiteral("MN3001"); }));
    EXPECT_EQ(login.edtpassword->text(), QStringLiteral("MN3001"));
    EXPECT_EQ(login.cbbType->currentIndex(), 0);
}

TEST_F(LoginWindow, TheLanguageBoxSwitchesTheCaptionsAtOnce)
{
    TfrmLogin &login = open();
    // A language switch through cbbLG must change the button caption, the account type items and
    // LanguageText at once, but not the window title.
    EXPECT_EQ(login.btnLogin->text(), QStringLiteral("登录"));
    login.cbbLG->setCurrentIndex(TLanguage::English);
    emit login.cbbLG->activated(TLanguage::English);
    EXPECT_EQ(login.btnLogin->text(), QStringLiteral("Log in"));
    EXPECT_EQ(login.cbbType->itemText(0), QStringLiteral("Practice account"));
    EXPECT_EQ(login.windowTitle(), QStringLiteral("登录")) << "the window keeps its own caption";
    EXPECT_EQ(LanguageText(2016), QStringLiteral("Enter your user id."));
}

TEST_F(LoginWindow, TheRegistrationLinkAndEveryMessageAreReadWholeInEitherLanguage)
{
    TfrmLogin &login = open();
    login.show();
    // In both languages the registration link and lblFX must fit their width. The refusal from
    // port 1 must fit lblmsg, stay clear of lblRegister and stay inside the window.
    for (const int language : {int(TLanguage::SimplifiedChinese), int(TLanguage::English)}) {
        login.cbbLG->setCurrentIndex(language);
        emit login.cbbLG->activated(language);
        for (const QLabel *link : {login.lblRegister, login.lblFX})
            EXPECT_LE(link->fontMetrics().horizontalAdvance(link->text()), link->width()) << qPrintable(link->text());
        SysInfo.httpServer.port = 1;
        ASSERT_TRUE(logIn(demo::kRealUser, demo::kPassword, 1));
        EXPECT_LE(login.lblmsg->heightForWidth(login.lblmsg->width()), login.lblmsg->height()) << qPrintable(login.lblmsg->text());
        EXPECT_FALSE(login.lblmsg->geometry().intersects(login.lblRegister->geometry()));
        EXPECT_TRUE(login.rect().contains(login.lblmsg->geometry()));
    }
}

}  // namespace
