/*
 * Tests the run log and the debug log: where their files go, how each line is stamped and ended,
 * when a new daily file starts, and what happens when the log is closed or its place can't be
 * written. Each fixture test opens the log for a program named "zor" in a temporary installation
 * and pins both clocks. On teardown it closes the log and restores the real clocks, so no later
 * test inherits a frozen time. The run log stamps lines with the server clock but names its file
 * by the local date.
 */
#include "shell/RunLog.h"
#include "tests/support/TempInstallation.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Parses text in the same layout the log uses for its stamps, so a test's clock times and its
// expected lines share one format.
QDateTime At(const char *text)
{
    return QDateTime::fromString(QLatin1String(text), QLatin1String(kLogTimeFormat));
}

class RunLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        files = LogFilesFor(installation.file(QStringLiteral("zor")));
        OpenRunLog(files);
        // The two clocks are eight hours apart so a test can tell which one stamped a line: 09:30
        // comes from the server clock and 17:30 from the local clock.
        SetClocks("2026-03-01 09:30:00", "2026-03-01 17:30:00");
    }
    void TearDown() override
    {
        CloseRunLog();
        // Restoring the real clocks keeps later tests, which expect today's date in file names,
        // from seeing the frozen moments set here.
        SetRunLogClocks(&QDateTime::currentDateTime, &QDateTime::currentDateTime);
    }
    void SetClocks(const char *server, const char *local)
    {
        // Each clock becomes a lambda returning one fixed moment, so every line written until the
        // next call carries the same stamp.
        SetRunLogClocks([stamp = At(server)] { return stamp; }, [day = At(local)] { return day; });
    }
    QByteArray logOf(const char *day) const
    {
        // Daily run-log files are named by date inside the log folder, e.g.
        // "log/2026-03-01_Log.txt".
        return installation.read(QStringLiteral("log/%1_Log.txt").arg(QLatin1String(day)));
    }

    TempInstallation installation;
    LogFiles files;
};

TEST(LogFiles, LogFolderIsBesideTheProgramFolder)
{
    struct Case {
        const char *program, *runLogDir, *debugLog;
    };
    // The log folder is a sibling named "log" of the program's folder. The debug log sits beside
    // the program, with the extension, if any, replaced by ".log": "client.exe" gives
    // "client.log". A program at the root puts its log folder at "/log".
    const Case cases[] = {
        {"/opt/app/bin/zor", "/opt/app/log", "/opt/app/bin/zor.log"},
        {"/opt/app/bin/client.exe", "/opt/app/log", "/opt/app/bin/client.log"},
        {"/zor", "/log", "/zor.log"},
    };
    for (const Case &testCase : cases) {
        const LogFiles files = LogFilesFor(QLatin1String(testCase.program));
        EXPECT_EQ(files.runLogDir, QLatin1String(testCase.runLogDir)) << testCase.program;
        EXPECT_EQ(files.debugLogFile, QLatin1String(testCase.debugLog)) << testCase.program;
    }
}

TEST_F(RunLogTest, FirstLineCreatesTheFolderAndTheDaysFile)
{
    // The folder must be absent before the first line, so the write itself has to create it.
    ASSERT_FALSE(QDir(installation.logDir()).exists());
    WriteLog(QStringLiteral("TDM.getdata: 网络异常"));
    WriteLog(QStringLiteral("second"));
    // Lines end in CRLF and are written as UTF-8, which the Chinese text checks.
    EXPECT_EQ(QString::fromUtf8(logOf("2026-03-01")),
              QStringLiteral("2026-03-01 09:30:00 Log: TDM.getdata: 网络异常\r\n"
                             "2026-03-01 09:30:00 Log: second\r\n"));
}

TEST_F(RunLogTest, LocalMidnightStartsANewFileWhateverTheServerClockSays)
{
    SetClocks("2026-03-01 23:59:58", "2026-03-01 23:59:59");
    WriteLog(QStringLiteral("before"));
    // Only the local clock crosses midnight, so the second line goes to the 2026-03-02 file yet
    // keeps the server's 2026-03-01 stamp.
    SetClocks("2026-03-01 23:59:59", "2026-03-02 00:00:00");
    WriteLog(QStringLiteral("after"));
    EXPECT_EQ(logOf("2026-03-01"), "2026-03-01 23:59:58 Log: before\r\n");
    EXPECT_EQ(logOf("2026-03-02"), "2026-03-01 23:59:59 Log: after\r\n");
}

TEST_F(RunLogTest, NothingIsWrittenWhileTheLogIsClosed)
{
    // Closing here, ahead of TearDown's own close, also requires a second close to be harmless.
    CloseRunLog();
    WriteLog(QStringLiteral("lost"));
    WriteDebugLog(QStringLiteral("lost"));
    // No folder and no debug file appear, so a closed log drops lines rather than creating
    // anything.
    EXPECT_FALSE(QDir(installation.logDir()).exists());
    EXPECT_FALSE(QFile::exists(files.debugLogFile));
}

TEST_F(RunLogTest, ConcurrentWritersKeepLinesWhole)
{
    // Four threads write 200 long lines each, every line one phrase repeated eight times, which
    // makes interleaving likely enough to catch a line torn by another writer.
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread) {
        writers.emplace_back([thread] {
            for (int line = 0; line < kLines; ++line)
                WriteLog(QStringLiteral("writer %1 line %2 ").arg(thread).arg(line).repeated(8));
        });
    }
    for (std::thread &writer : writers)
        writer.join();

    const QStringList lines = QString::fromUtf8(logOf("2026-03-01")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // Exactly 800 lines means none were lost and none were split by a CRLF from another thread.
    ASSERT_EQ(lines.size(), kThreads * kLines);
    // Each line must be one stamp, one " Log: " and eight whole phrases; bytes from another writer
    // inside a line break the pattern.
    const QRegularExpression whole(QStringLiteral("^2026-03-01 09:30:00 Log: (writer \\d line \\d+ ){8}$"));
    for (const QString &line : lines)
        EXPECT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST_F(RunLogTest, AnUnwritablePlaceLosesTheLineQuietly)
{
    // A plain file named "blocker" makes "blocker/log" and "blocker/zor.log" impossible to create,
    // since their parent is not a folder.
    installation.write(QStringLiteral("blocker"), "a file, not a folder");
    OpenRunLog(LogFiles{installation.file(QStringLiteral("blocker/log")),
                        installation.file(QStringLiteral("blocker/zor.log"))});
    // The failure has to stay inside the write call: no exception may reach the caller.
    EXPECT_NO_THROW(WriteLog(QStringLiteral("lost")));
    EXPECT_NO_THROW(WriteDebugLog(QStringLiteral("lost")));
}

TEST_F(RunLogTest, DebugLogStampsLocalTime)
{
    // The debug log stamps lines with the local clock and separates the stamp and the text with
    // ";" rather than " Log: ".
    WriteDebugLog(QStringLiteral("TIPClientBase: connect failed"));
    WriteDebugLog(QStringLiteral("again"));
    EXPECT_EQ(installation.read(QStringLiteral("bin/zor.log")),
              "2026-03-01 17:30:00;TIPClientBase: connect failed\r\n"
              "2026-03-01 17:30:00;again\r\n");
}

}  // namespace
