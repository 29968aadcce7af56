// The fund window with the real web engine: it opens the page it is given, keeps links that ask
// for a new window in its own view, and a deposit made on the sandbox's fund page reaches the
// account the trading server reports.

#include "fund/ui/UAmountManage.h"
#include "sandbox/SandboxSeed.h"
#include "shell/Installation.h"
#include "shell/RunLog.h"
#include "shell/ULanguage.h"
#include "shell/ui/UMiddle.h"
#include "sysinfo/SysInfo.h"
#include "tests/sandbox/RunningSandbox.h"
#include "tests/sandbox/SandboxClient.h"
#include "tests/sandbox/SandboxDataModule.h"
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// As the program does it, before the application object: the test main makes that object.
const bool webEnginePrepared = (PrepareWebEngine(), true);

QString scrambled(const QString &plain)
{
    return QString::fromLatin1(Encode(ansi::fromUnicode(plain)));
}

// The value of `script` in the page; invalid when the page gave none in time (a script sent while
// a page is being replaced never answers). The waits run real event loops: the web engine starts
// up only in those.
QVariant evaluate(QWebEngineView &view, const QString &script)
{
    auto result = std::make_shared<std::optional<QVariant>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    view.page()->runJavaScript(script, [result, waiting](const QVariant &value) {
        *result = value;
        if (waiting)
            waiting->quit();
    });
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    if (!result->has_value())
        loop.exec();
    return result->value_or(QVariant());
}

// Asks the page until `script` gives `expected`; the last answer otherwise.
std::string waitForPage(QWebEngineView &view, const QString &script, const QString &expected)
{
    QString answer;
    const QDeadlineTimer deadline(15000);
    while ((answer = evaluate(view, script).toString()) != expected && !deadline.hasExpired()) {
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return answer.toStdString();
}

QString pageText(QWebEngineView &view)
{
    return evaluate(view, QStringLiteral("document.body ? document.body.innerText : ''")).toString();
}

int visibleWebViews()
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets())
        count += qobject_cast<QWebEngineView *>(widget) && widget->isVisible();
    return count;
}

class FundWindow : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(webEnginePrepared); }
    void TearDown() override
    {
        delete Language;
        Language = nullptr;
        SysInfo = TSysInfoRecord{};
    }

    TempInstallation installation;
};

TEST_F(FundWindow, OpensTheSettingsPageMaximisedAndFollowsNewWindowLinksInItsOwnView)
{
    installation.write(QStringLiteral("first.html"),
                       "<html><head><title>first</title></head><body>"
                       "<a id='next' href='second.html' target='_blank'>next</a></body></html>");
    installation.write(QStringLiteral("second.html"), "<html><head><title>second</title></head><body>2</body></html>");
    fixtures::setText(SysInfo.fundPageAddress, QStringLiteral("http://127.0.0.1:1/not-this-one"));
    const QUrl first = QUrl::fromLocalFile(installation.file(QStringLiteral("first.html")));

    TfrmAmountManage window(scrambled(first.toString()));
    window.show();
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_GE(window.frameGeometry().width(), window.screen()->availableGeometry().width());
    ASSERT_EQ(waitForPage(*window.EmbeddedWB1, QStringLiteral("document.title"), QStringLiteral("first")), "first");

    evaluate(*window.EmbeddedWB1, QStringLiteral("document.getElementById('next').click()"));
    EXPECT_EQ(waitForPage(*window.EmbeddedWB1, QStringLiteral("document.title"), QStringLiteral("second")), "second");
    EXPECT_EQ(window.EmbeddedWB1->url().fileName(), "second.html");
    EXPECT_EQ(visibleWebViews(), 1);
}

TEST_F(FundWindow, WithoutAPageItSaysSoAndAnUnreadableSettingIsLogged)
{
    Language = new TLanguage(TLanguage::SimplifiedChinese, BuiltFile(QStringLiteral("LGpack.lg")));
    ASSERT_FALSE(LanguageText(2031).isEmpty());
    OpenRunLog(LogFilesFor(installation.file(QStringLiteral("zor"))));

    for (const QString &setting : {QString(), QStringLiteral("zz")}) {
        TfrmAmountManage window(setting);
        window.show();
        EXPECT_EQ(waitForPage(*window.EmbeddedWB1, QStringLiteral("document.body ? document.body.innerText : ''"),
                              LanguageText(2031)),
                  LanguageText(2031).toStdString());
    }
    CloseRunLog();
    const QStringList logs = QDir(installation.logDir()).entryList(QDir::Files);
    ASSERT_EQ(logs.size(), 1);
    const QString log = QString::fromUtf8(installation.read(QStringLiteral("log/") + logs.first()));
    EXPECT_EQ(log.count(QStringLiteral("application Err:")), 1) << log.toStdString();
}

// The registry's window on the sandbox's fund page: signed in, a deposit, the funds flow through
// a link that asks for a new window, all in the one view.
class FundPageInTheWindow : public FundWindow {
protected:
    void SetUp() override
    {
        FundWindow::SetUp();
        EnterSandbox(sandbox);
        fixtures::setText(SysInfo.fundPageAddress, QStringLiteral("http://127.0.0.1:%1/fund").arg(sandbox.httpPort()));
        RegisterAmountManageForm([] { return QString(); });
    }
    void TearDown() override
    {
        LeaveSandbox();
        FundWindow::TearDown();
    }

    // Opens the window through the registry and runs `act` on it while it is open.
    void openWindow(const std::function<void(TfrmAmountManage &)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *window = qobject_cast<TfrmAmountManage *>(QApplication::activeModalWidget());
            ASSERT_NE(window, nullptr);
            act(*window);
            window->reject();
        });
        TMiddle::instance().ShowForm(FormName::AmountManage);
    }

    static void submit(QWebEngineView &view, const QString &form, const QStringList &assignments)
    {
        QString script;
        for (const QString &assignment : assignments)
            script += QStringLiteral("document.querySelector('#%1 %2;").arg(form, assignment);
        evaluate(view, script + QStringLiteral("document.getElementById('%1').submit()").arg(form));
    }

    double balanceOnServer()
    {
        SandboxClient client(sandbox, kTransports[0]);
        client.login(demo::kRealUser, demo::kPassword);
        ClientDataSet balances = client.table(QStringLiteral("888Q03"));
        return balances.FieldByName(QStringLiteral("balance")).AsFloat();
    }

    RunningSandbox sandbox;
};

TEST_F(FundPageInTheWindow, ADepositOnThePageChangesTheBalanceTheServerReports)
{
    const double before = balanceOnServer();
    const QString balanceShown = QStringLiteral("document.getElementById('balance') ? "
                                                "document.getElementById('balance').innerText : ''");
    openWindow([&](TfrmAmountManage &window) {
        QWebEngineView &view = *window.EmbeddedWB1;
        ASSERT_EQ(waitForPage(view, QStringLiteral("String(!!document.getElementById('signin'))"), QStringLiteral("true")),
                  "true");
        submit(view, QStringLiteral("signin"),
               {QStringLiteral("[name=account]').value = '%1'").arg(demo::kRealUser),
                QStringLiteral("[name=password]').value = '%1'").arg(demo::kPassword)});
        ASSERT_EQ(waitForPage(view, balanceShown, QString::number(before, 'f', 2)), QString::number(before, 'f', 2).toStdString());

        submit(view, QStringLiteral("deposit"), {QStringLiteral("[name=amount]').value = '125.50'")});
        EXPECT_EQ(waitForPage(view, balanceShown, QString::number(before + 125.5, 'f', 2)),
                  QString::number(before + 125.5, 'f', 2).toStdString());

        evaluate(view, QStringLiteral("document.getElementById('flow').click()"));
        EXPECT_EQ(waitForPage(view, QStringLiteral("String(!!document.getElementById('flowtable'))"), QStringLiteral("true")),
                  "true");
        EXPECT_TRUE(pageText(view).contains(QStringLiteral("125.50")));
        EXPECT_EQ(visibleWebViews(), 1);
    });
    EXPECT_DOUBLE_EQ(balanceOnServer(), before + 125.5);
}

}  // namespace
