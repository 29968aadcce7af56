// The broadcast viewer and the password change as real windows, logged in to the sandbox server.

#include "sandbox/SandboxSeed.h"
#include "serverlink/UDM.h"
#include "serverlink/USession.h"
#include "shell/ULanguage.h"
#include "shell/ui/Skin.h"
#include "shell/ui/UMiddle.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/sandbox/SandboxDataModule.h"
#include "tests/support/EventWait.h"
#include "tests/support/MessageBoxCatcher.h"
#include "trading/ui/DeskForms.h"
#include "trading/ui/UBroadCast.h"
#include "trading/ui/USetPW.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Logged in to the sandbox server; the message boxes that come up are answered and kept.
class DeskWindows : public SandboxDataModule {
protected:
    // Sets LoginUserID before logging in; the progress callback ignores its text, and only the
    // result's ok flag is returned.
    bool login(const QString &password = demo::kPassword)
    {
        LoginUserID = demo::kRealUser;
        return dm->login(demo::kRealUser, password, false, [](const QString &) {}).ok;
    }

    // Reads the stored password column straight from the server's database on the sandbox side,
    // taking the first column of the first row.
    QString storedDigest()
    {
        QString digest;
        sandbox.run([&](SandboxServer &server) {
            digest = server.database()
                         .rows(QStringLiteral("SELECT password FROM customers WHERE custid = ?"), {demo::kRealCustomer})
                         .value(0)
                         .value(0)
                         .toString();
        });
        return digest;
    }

    // Adds count messages sent one second apart from sentFrom, with empty content and subjects "后来
    // 0", "后来 1" and so on.
    void addBroadcasts(int count, qint64 sentFrom)
    {
        sandbox.run([&](SandboxServer &server) {
            for (int i = 0; i < count; ++i)
                server.database().exec(QStringLiteral("INSERT INTO broadcasts (dt, ctheme, ccontent, csender) VALUES (?, ?, '', '系统')"),
                                       {sentFrom + i, QStringLiteral("后来 %1").arg(i)});
        });
    }

    // Filled by the catcher with the text of each message box, in the order they came up; tests
    // compare or clear it.
    QStringList messages;
    MessageBoxCatcher boxes{messages};
};

// ---------------------------------------------------------------- broadcasts

class BroadcastViewer : public DeskWindows {
protected:
    void open()
    {
        // The window is built on the logged-in data module, so open() must follow login().
        window = std::make_unique<TfrmBroadCast>(*dm);
        window->show();
    }
    // Clicks and waits for a fetch the click started.
    void click(QPushButton *button)
    {
        // Asserts the button is enabled first, so every click also checks the button state, then
        // waits until the window's fetch has finished.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_TRUE(WaitUntil([&] { return !window->busy(); }));
    }
    // The label reads "N/M " with a trailing space when there are messages and "0/0" without one
    // when there are none.
    QString position() const { return window->lblRecNo->text(); }
    QString subject() const { return window->DBEdtctheme->text(); }

    std::unique_ptr<TfrmBroadCast> window;
};

TEST_F(BroadcastViewer, StepsThroughTheMessagesWithEachButtonOffWhereItLeadsNowhere)
{
    // The seeded server holds three messages; the window opens on the oldest one, at "1/3 ".
    ASSERT_TRUE(login());
    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("系统广播"));
    EXPECT_EQ(window->BitBPrior->text(), QStringLiteral("上一条"));
    EXPECT_EQ(position(), QStringLiteral("1/3 "));
    EXPECT_EQ(subject(), QStringLiteral("欢迎使用演示交易终端"));
    EXPECT_TRUE(window->BitBPrior->isEnabled()) << "the server may hold older messages";

    click(window->BitBNext);
    EXPECT_TRUE(window->BitBNext->isEnabled());
    click(window->BitBNext);
    EXPECT_EQ(position(), QStringLiteral("3/3 "));
    EXPECT_EQ(subject(), QStringLiteral("结算说明"));
    EXPECT_FALSE(window->BitBNext->isEnabled()) << "on the newest message";
    EXPECT_TRUE(window->BitBPrior->isEnabled());

    click(window->BitBPrior);
    EXPECT_TRUE(window->BitBNext->isEnabled());
    // The second older step reaches the first loaded message without a box. The third has to ask
    // the server, which finds nothing, shows text 2013 and stays on "1/3 ".
    click(window->BitBPrior);
    EXPECT_TRUE(messages.isEmpty());
    click(window->BitBPrior);
    EXPECT_EQ(messages, QStringList{LanguageText(2013)}) << "the server has none older";
    EXPECT_EQ(position(), QStringLiteral("1/3 "));
    EXPECT_EQ(subject(), QStringLiteral("欢迎使用演示交易终端"));
    EXPECT_FALSE(window->BitBPrior->isEnabled()) << "on the first message there is";
    EXPECT_TRUE(window->BitBNext->isEnabled());
    // Stepping newer again turns the older button back on.
    click(window->BitBNext);
    EXPECT_TRUE(window->BitBPrior->isEnabled());
}

TEST_F(BroadcastViewer, ASingleMessageHasNoNextOneAndSaysSoOnTheDarkSkinToo)
{
    // Deleting every message but Pid 1 leaves exactly one.
    sandbox.run([](SandboxServer &server) { server.database().exec(QStringLiteral("DELETE FROM broadcasts WHERE pid > 1")); });
    ASSERT_TRUE(login());
    SetDarkSkin(true);
    // The guard restores the light skin even when an assertion leaves the test early.
    const auto lightAgain = qScopeGuard([] { SetDarkSkin(false); });
    open();
    // On the dark skin, disabled button text must still differ from active button text.
    const QPalette next = window->BitBNext->palette();
    EXPECT_NE(next.color(QPalette::Disabled, QPalette::ButtonText), next.color(QPalette::Active, QPalette::ButtonText))
        << "greyed when off";
    EXPECT_EQ(position(), QStringLiteral("1/1 "));
    EXPECT_FALSE(window->BitBNext->isEnabled());
    // The older button starts enabled even with one message; the server has none older, and then
    // both buttons are off.
    click(window->BitBPrior);
    EXPECT_EQ(messages, QStringList{LanguageText(2013)});
    EXPECT_FALSE(window->BitBPrior->isEnabled());
    EXPECT_FALSE(window->BitBNext->isEnabled());
}

TEST_F(BroadcastViewer, BeforeTheFirstLoadedMessageOlderOnesComeFromTheServer)
{
    // The login loads only the newest page of messages; the three first ones stay on the server.
    addBroadcasts(20, RunningSandbox::wednesdayMorning().toSecsSinceEpoch() - 3600);
    ASSERT_TRUE(login());
    open();
    // Only the twenty added messages are loaded, and "后来 0" is the oldest of them.
    EXPECT_EQ(position(), QStringLiteral("1/20 "));
    EXPECT_EQ(subject(), QStringLiteral("后来 0"));

    click(window->BitBPrior);
    EXPECT_TRUE(messages.isEmpty());
    // The older step fetches the three seeded messages. The total becomes 23, and the cursor lands
    // on the newest fetched one, "结算说明", directly before where it stood.
    EXPECT_EQ(position(), QStringLiteral("3/23 "));
    EXPECT_EQ(subject(), QStringLiteral("结算说明"));
    click(window->BitBNext);
    EXPECT_EQ(subject(), QStringLiteral("后来 0"));
}

TEST_F(BroadcastViewer, WithNothingLoadedAStepLoadsTheMessagesOrSaysThereAreNone)
{
    ASSERT_TRUE(login());
    // Empties the server and also the data module's loaded list, closing it while holding the data
    // module's broadcast lock, so the window opens on nothing.
    sandbox.run([](SandboxServer &server) { server.database().exec(QStringLiteral("DELETE FROM broadcasts")); });
    {
        QMutexLocker locker(&dm->BroadcastLock());
        dm->CDSmsg.Close();
    }
    open();
    EXPECT_EQ(position(), QStringLiteral("0/0"));
    // A newer step with nothing loaded asks for all messages; there are none, so text 2014 is
    // shown and the position stays "0/0".
    click(window->BitBNext);
    EXPECT_EQ(messages, QStringList{LanguageText(2014)});
    EXPECT_EQ(position(), QStringLiteral("0/0"));

    addBroadcasts(2, RunningSandbox::wednesdayMorning().toSecsSinceEpoch());
    // An older step also loads everything. Its two messages come without a further box, since only
    // the earlier 2014 is in the list.
    click(window->BitBPrior);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(position(), QStringLiteral("1/2 "));
    EXPECT_EQ(subject(), QStringLiteral("后来 0"));
}

TEST_F(BroadcastViewer, ABroadcastArrivingWhileOpenIsShownAsText)
{
    ASSERT_TRUE(login());
    // Waits until the server's event hub knows this client's id, so the broadcast sent next has a
    // registered receiver.
    ASSERT_TRUE(WaitUntil([&] {
        bool registered = false;
        sandbox.run([&](SandboxServer &server) { registered = server.eventHub().isRegistered(dm->Link().clientId()); });
        return registered;
    }));
    open();
    sandbox.run([](SandboxServer &server) {
        server.service().broadcast(QStringLiteral("临时休市"), QStringLiteral(R"({\rtf1\ansi\ansicpg936 Closed\par {\b today}\par})"),
                                   QStringLiteral("运营部"));
    });
    // The pushed message becomes the fourth of four, and the window moves onto it.
    ASSERT_TRUE(WaitUntil([&] { return position() == QStringLiteral("4/4 "); }));
    EXPECT_EQ(subject(), QStringLiteral("临时休市"));
    EXPECT_FALSE(window->BitBNext->isEnabled()) << "the window stands on the newest";
    EXPECT_EQ(window->mmoContent->toPlainText().trimmed(), QStringLiteral("Closed\ntoday"));
    EXPECT_EQ(window->DBEdtcsender->text(), QStringLiteral("运营部"));
}

TEST_F(BroadcastViewer, TheRegistryOpensANewViewerInPlaceOfAnOpenOne)
{
    ASSERT_TRUE(login());
    RegisterDeskForms(*dm);
    QPointer<QDialog> first;
    QPointer<QDialog> second;
    bool firstClosedForTheSecond = false;
    // ShowForm returns only once the dialogs it shows are done, so the timers queued before it run
    // inside it. The second OpenForm therefore happens while the first viewer is up.
    QTimer::singleShot(0, [&] {
        first = TMiddle::instance().OpenForm(FormName::BroadCast);
        QTimer::singleShot(0, [&] {
            second = TMiddle::instance().OpenForm(FormName::BroadCast);
            firstClosedForTheSecond = first && !first->isVisible() && second != first && second->isVisible();
            // Rejecting the second viewer ends the inner ShowForm, and with it the outer one.
            second->reject();
        });
        TMiddle::instance().ShowForm(FormName::BroadCast);
    });
    TMiddle::instance().ShowForm(FormName::BroadCast);
    EXPECT_TRUE(firstClosedForTheSecond);
    // Both QPointers are null afterwards, so the registry freed both dialogs.
    EXPECT_TRUE(first.isNull() && second.isNull()) << "both freed";
}

// ---------------------------------------------------------------- password change

class PasswordWindow : public DeskWindows {
protected:
    void SetUp() override
    {
        DeskWindows::SetUp();
        ASSERT_TRUE(login());
        window = std::make_unique<TfrmSetPW>(*dm);
        window->show();
        // The window starts work as soon as it is shown, so each test begins only after it is no
        // longer busy.
        ASSERT_TRUE(WaitUntil([&] { return !window->busy(); }));
    }
    // Fills all three fields, clicks commit, and waits for the window's server round trip to end.
    void commit(const QString &oldPassword, const QString &newPassword, const QString &confirmation)
    {
        window->edtOldPW->setText(oldPassword);
        window->edtNewPW->setText(newPassword);
        window->edtSurePW->setText(confirmation);
        window->btnCommit->click();
        ASSERT_TRUE(WaitUntil([&] { return !window->busy(); }));
    }

    std::unique_ptr<TfrmSetPW> window;
};

TEST_F(PasswordWindow, RefusedChangesSayWhyKeepTheWindowOpenAndChangeNothing)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("设置密码"));
    EXPECT_EQ(window->edtNewPW->echoMode(), QLineEdit::Password);
    const QString before = storedDigest();
    struct Case {
        QString oldPassword, newPassword, confirmation;
        int text;
        // A pointer to the field that should take focus after the refusal, or nullptr where focus
        // is not checked.
        QLineEdit *TfrmSetPW::*focus;
    };
    const Case cases[] = {
        {"123456", "abcdef", "abcdeg", 2012, &TfrmSetPW::edtNewPW},
        {"123456", "", "", 2017, &TfrmSetPW::edtNewPW},
        {"654321", "abcdef", "abcdef", 2011, &TfrmSetPW::edtOldPW},
        {"123456", " 123456", "123456 ", 1015, nullptr},
    };
    for (const Case &c : cases) {
        messages.clear();
        commit(c.oldPassword, c.newPassword, c.confirmation);
        EXPECT_EQ(messages, QStringList{LanguageText(c.text)}) << c.text;
        if (c.focus) {
            EXPECT_EQ(window->focusWidget(), window.get()->*c.focus) << c.text;
        }
        EXPECT_TRUE(window->isVisible()) << c.text;
    }
    // None of the four refusals touched the stored digest.
    EXPECT_EQ(storedDigest(), before);
}

TEST_F(PasswordWindow, TheNewPasswordsDigestReplacesTheOldOneOnTheServer)
{
    QStringList saidByTheDataModule;
    // The success text comes from the data module's signal, not from a message box.
    QObject::connect(dm.get(), &TDM::infoMessage, [&](const QString &text) { saidByTheDataModule << text; });
    // The spaces around all three entries are trimmed, since the stored digest below is that of
    // "654321".
    commit(QStringLiteral(" 123456 "), QStringLiteral("654321 "), QStringLiteral(" 654321"));
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(saidByTheDataModule, QStringList{LanguageText(1003)});
    EXPECT_EQ(storedDigest(), HashPassword(QStringLiteral("654321")));

    // After logging out, only the new password logs in.
    dm->logout();
    EXPECT_FALSE(login(demo::kPassword));
    EXPECT_TRUE(login(QStringLiteral("654321")));
}

TEST_F(PasswordWindow, EnterInTheConfirmationCommits)
{
    window->edtOldPW->setText(demo::kPassword);
    window->edtNewPW->setText(QStringLiteral("abcdef"));
    window->edtSurePW->setText(QStringLiteral("abcdef"));
    // Emits returnPressed directly instead of sending a key event.
    emit window->edtSurePW->returnPressed();
    ASSERT_TRUE(WaitUntil([&] { return window->result() == QDialog::Accepted; }));
    EXPECT_EQ(storedDigest(), HashPassword(QStringLiteral("abcdef")));
}

}  // namespace
