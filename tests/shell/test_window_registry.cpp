/*
 * Tests the window registry singleton. Windows are registered under a name with a factory, then
 * shown modally, built afresh for each opening and freed when closed. ShowForm and ShowFormWith
 * block in a modal loop, so each check is queued with WhenOpen to run inside that loop on the open
 * window and then accept it. An entry with a message logs creation failures instead of throwing,
 * and an entry registered with true closes its window still open when the same name is shown
 * again.
 */
#include "shell/RunLog.h"
#include "shell/ui/UMiddle.h"
#include "tests/support/TempInstallation.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A window that remembers what it was given and records its own life.
class ProbeWindow : public QDialog {
public:
    // The argument passed to ShowFormWith arrives here, so a test can tell which opening built
    // which window.
    explicit ProbeWindow(QVariant given)
        : data(std::move(given))
    {
        ++created;
    }
    ~ProbeWindow() override { ++destroyed; }

    QVariant data;
    // These static counters track constructions and destructions across all instances, and SetUp
    // resets them.
    static inline int created = 0;
    static inline int destroyed = 0;
};

// Runs `check` on the window the registry has open, then closes it.
void WhenOpen(const QString &name, std::function<void(QDialog *)> check)
{
    // A zero-delay timer fires only once an event loop runs, here the modal loop of the show call
    // that follows, so OpenForm then finds the window being shown.
    QTimer::singleShot(0, [name, check] {
        QDialog *open = TMiddle::instance().OpenForm(name);
        // An ASSERT inside the lambda returns only from the lambda, skipping both the check and
        // the accept.
        ASSERT_NE(open, nullptr);
        check(open);
        // Accepting ends the modal loop, which lets the pending show call return.
        open->accept();
    });
}

class WindowRegistryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ProbeWindow::created = ProbeWindow::destroyed = 0;
        // The registry outlives each test, so registering again in SetUp replaces the entry. The
        // empty message means factory failures are not logged.
        TMiddle::instance().RegisterForm(QStringLiteral("frmProbe"), FormEntry{
            [](const QVariant &data) { return new ProbeWindow(data); }, {}, false});
    }
};

TEST_F(WindowRegistryTest, OpenedWindowIsModalAndFreedWhenItCloses)
{
    QPointer<QDialog> seen;
    WhenOpen(QStringLiteral("frmProbe"), [&seen](QDialog *window) {
        seen = window;
        EXPECT_EQ(QApplication::activeModalWidget(), window);
        EXPECT_EQ(ProbeWindow::destroyed, 0);
    });
    TMiddle::instance().ShowForm(QStringLiteral("frmProbe"));

    EXPECT_EQ(ProbeWindow::created, 1);
    // By the time ShowForm returned, the window had been freed: the QPointer is null and OpenForm
    // reports no open window.
    EXPECT_EQ(ProbeWindow::destroyed, 1);
    EXPECT_TRUE(seen.isNull());
    EXPECT_EQ(TMiddle::instance().OpenForm(QStringLiteral("frmProbe")), nullptr);
}

TEST_F(WindowRegistryTest, EveryOpeningBuildsAFreshWindowWithItsArgument)
{
    for (const int order : {11, 12}) {
        WhenOpen(QStringLiteral("frmProbe"), [order](QDialog *window) {
            // The static_cast holds because this entry's factory only makes ProbeWindow.
            EXPECT_EQ(static_cast<ProbeWindow *>(window)->data.toInt(), order);
        });
        TMiddle::instance().ShowFormWith(QStringLiteral("frmProbe"), order);
    }
    EXPECT_EQ(ProbeWindow::created, 2);
    EXPECT_EQ(ProbeWindow::destroyed, 2);
}

TEST_F(WindowRegistryTest, NamesMustMatchExactly)
{
    // A case change, an empty name and a trailing space all miss, and both show calls then do
    // nothing rather than throw.
    for (const QString &name : {QStringLiteral("FRMPROBE"), QStringLiteral("frmprobe"), QString(),
                                QStringLiteral("frmProbe ")}) {
        TMiddle::instance().ShowForm(name);
        TMiddle::instance().ShowFormWith(name, 1);
    }
    EXPECT_EQ(ProbeWindow::created, 0);
}

TEST_F(WindowRegistryTest, FailureWhileMakingAWindowReachesTheCaller)
{
    TMiddle::instance().RegisterForm(QStringLiteral("frmBroken"), FormEntry{
        [](const QVariant &) -> QDialog * { throw std::runtime_error("no window"); }, {}, false});
    // Without a message, the factory's exception passes through ShowForm to the caller.
    EXPECT_THROW(TMiddle::instance().ShowForm(QStringLiteral("frmBroken")), std::runtime_error);
}

TEST_F(WindowRegistryTest, LoggedEntriesWriteTheFailureInsteadOfRaisingIt)
{
    TempInstallation installation;
    OpenRunLog(LogFilesFor(installation.file(QStringLiteral("zor"))));
    TMiddle::instance().RegisterForm(QStringLiteral("frmBrokenLogged"), FormEntry{
        [](const QVariant &) -> QDialog * { throw std::runtime_error("no window"); },
        QStringLiteral("创建广播消息窗体出错："), false});

    EXPECT_NO_THROW(TMiddle::instance().ShowForm(QStringLiteral("frmBrokenLogged")));
    CloseRunLog();
    // The real clocks are in force here, so the file is named by today's local date.
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString log = QString::fromUtf8(installation.read(QStringLiteral("log/%1_Log.txt").arg(day)));
    // The logged line is the entry's message followed directly by the exception's text.
    EXPECT_TRUE(log.endsWith(QStringLiteral(" Log: 创建广播消息窗体出错：no window\r\n"))) << log.toStdString();
}

TEST_F(WindowRegistryTest, ReplacingEntryClosesTheWindowStillOpen)
{
    TMiddle::instance().RegisterForm(QStringLiteral("frmNews"), FormEntry{
        [](const QVariant &data) { return new ProbeWindow(data); }, {}, true});
    QPointer<QDialog> first;
    WhenOpen(QStringLiteral("frmNews"), [&first](QDialog *window) {
        first = window;
        // A second broadcast arrives while the first window is still open.
        WhenOpen(QStringLiteral("frmNews"), [&first](QDialog *second) {
            EXPECT_NE(second, first.data());
            EXPECT_FALSE(first->isVisible());
        });
        TMiddle::instance().ShowFormWith(QStringLiteral("frmNews"), 2);
    });
    TMiddle::instance().ShowFormWith(QStringLiteral("frmNews"), 1);
    // Both windows, the replaced one and its successor, are freed once the outer call returns.
    EXPECT_EQ(ProbeWindow::created, 2);
    EXPECT_EQ(ProbeWindow::destroyed, 2);
}

}  // namespace
