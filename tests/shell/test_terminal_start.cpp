/*
 * Runs a copy of the built terminal as a separate process to check what it does on start. Without
 * the start switch it must exit at once with code 0, print nothing and leave nothing behind. With
 * the switch it must keep running. Each run's environment is stripped of display variables, and a
 * screen is given only by asking Qt for its offscreen platform.
 */
#include "tests/support/SysInfoFixtures.h"
#include "tests/support/TempInstallation.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A copy of the terminal in a folder of its own, so that everything it writes shows there.
class TerminalProcess : public testing::Test {
protected:
    void SetUp() override
    {
        program = installation.file(QStringLiteral("zor"));
        // Copying the program into the temporary installation lets installationContent see any
        // file a run creates beside the program or in the sibling log folder.
        ASSERT_TRUE(QFile::copy(BuiltFile(QStringLiteral("zor")), program));
    }

    void start(const QStringList &arguments, bool withScreen)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With these removed, the process has no display to reach unless a screen is added below;
        // Qt's "offscreen" platform needs none.
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QLatin1String(name));
        if (withScreen)
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        // This only confirms that the process launched, not whether it then exits.
        ASSERT_TRUE(process.waitForStarted());
    }

    QStringList installationContent() const
    {
        // Lists the program's folder and adds "../log" when the log folder exists, so one
        // comparison catches both a stray file and a started run log.
        QStringList entries = QDir(installation.binDir()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        if (QDir(installation.logDir()).exists())
            entries << QStringLiteral("../log");
        return entries;
    }

    TempInstallation installation;
    QString program;
    QProcess process;
};

TEST_F(TerminalProcess, WithoutTheSwitchItEndsSilently)
{
    const QList<QStringList> withoutSwitch = {
        {}, {"REDUZ"}, {"DEBUG"}, {"-REDUZX"}, {"--reduz"}, {"reduz", "debug"}, {"-platform", "xcb"},
    };
    for (const QStringList &arguments : withoutSwitch) {
        // No screen at all: opening a window or even the application object would fail loudly.
        start(arguments, false);
        // Thirty seconds is a ceiling for a process expected to end at once.
        ASSERT_TRUE(process.waitForFinished(30000));
        const QString shown = arguments.join(u' ');
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << shown.toStdString();
        EXPECT_EQ(process.exitCode(), 0) << shown.toStdString();
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray()) << shown.toStdString();
        EXPECT_EQ(process.readAllStandardError(), QByteArray()) << shown.toStdString();
        // Only the program itself may remain: no debug log and no log folder.
        EXPECT_EQ(installationContent(), QStringList{QStringLiteral("zor")}) << shown.toStdString();
    }
}

TEST_F(TerminalProcess, WithTheSwitchItKeepsRunningItsWindow)
{
    // Every field other than the window title stays zero-initialised.
    TSysInfoRecord record{};
    fixtures::setText(record.windowTitle, QStringLiteral("Demo"));
    installation.write(QStringLiteral("sysinfo.qv"), fixtures::sysInfoFile(record));

    for (const QString &startSwitch : {QStringLiteral("-REDUZ"), QStringLiteral("/debug"), QStringLiteral("\\Reduz")}) {
        start({startSwitch}, true);
        // Staying alive for 1.5 seconds counts as running its window. The process is then killed
        // and reaped so the next switch starts a fresh run.
        EXPECT_FALSE(process.waitForFinished(1500)) << startSwitch.toStdString() << ": ended by itself";
        process.kill();
        process.waitForFinished();
    }
}

}  // namespace
